# Cross-compiles for 64-bit ARM Linux (a Raspberry Pi with 64-bit Debian)
# with Debian's aarch64-linux-gnu compilers against the arm64 libraries of
# multiarch (libsdl2-dev:arm64, libopenmpt-dev:arm64, ...), and runs what it
# builds (tests, data tools) under qemu-user.
#
#   cmake -S . -B build-arm64 -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
#
# scripts/build-arm64.sh installs the packages and does this.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# Multiarch keeps the arm64 libraries beside the host's under the one root,
# in folders named by the library architecture (/usr/lib/aarch64-linux-gnu,
# /usr/include/aarch64-linux-gnu): headers, libraries and CMake packages are
# looked for only there, programs (qemu, ffmpeg, Xvfb) only on the host.
set(CMAKE_FIND_ROOT_PATH /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees only the arm64 .pc files and the architecture-free ones.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# CTest, gtest_discover_tests and add_custom_command on an executable target
# run the arm64 programs through this. No -L: the programs' loader is the
# multiarch one at /lib/ld-linux-aarch64.so.1, which finds the multiarch
# libraries itself; the cross toolchain's /usr/aarch64-linux-gnu holds
# another loader, and paired with the multiarch libc it hangs at the first
# thread a program starts.
find_program(ORB_QEMU_AARCH64 NAMES qemu-aarch64 qemu-aarch64-static NO_CMAKE_FIND_ROOT_PATH)
if(NOT ORB_QEMU_AARCH64)
  message(FATAL_ERROR "qemu-aarch64 not found: apt-get install qemu-user")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR "${ORB_QEMU_AARCH64}")
