# Cross-compiles for 64-bit Windows with Debian's mingw-w64 and runs what it
# builds (tests, generators) under wine.
#
#   cmake -S . -B build-windows -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DORB_CROSS_PREFIX="$(scripts/cross-deps.sh windows)"
#
# ORB_CROSS_PREFIX (cache variable, or the environment variable of that name)
# is the prefix of the static libraries scripts/cross-deps.sh builds.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The posix-thread flavour: its libstdc++ has std::thread, std::mutex and
# std::condition_variable (the win32 flavour has none of them).
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if(NOT ORB_CROSS_PREFIX)
  set(ORB_CROSS_PREFIX "$ENV{ORB_CROSS_PREFIX}")
endif()
set(ORB_CROSS_PREFIX "${ORB_CROSS_PREFIX}" CACHE PATH
    "Prefix of the cross-built Windows libraries (scripts/cross-deps.sh windows)")
# try_compile projects read this file again without the cache.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ORB_CROSS_PREFIX)
# An empty root would let the searches below fall through to the host's own
# libraries.
if(NOT IS_DIRECTORY "${ORB_CROSS_PREFIX}")
  message(FATAL_ERROR "ORB_CROSS_PREFIX='${ORB_CROSS_PREFIX}' is no directory; "
                      "pass -DORB_CROSS_PREFIX=\"$(scripts/cross-deps.sh windows)\"")
endif()

# Headers, libraries and CMake packages come only from the cross prefix and
# the mingw-w64 runtime, never from the host; programs (wine, ffmpeg, the
# compilers' helpers) only from the host.
set(CMAKE_FIND_ROOT_PATH "${ORB_CROSS_PREFIX}" /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees only the prefix's .pc files. The prefix holds static
# libraries alone, so their private dependencies are always wanted.
set(ENV{PKG_CONFIG_LIBDIR} "${ORB_CROSS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(PKG_CONFIG_ARGN --static)

# Fully static programs: they need nothing beyond the DLLs Windows ships
# (no libstdc++-6.dll, libgcc_s_seh-1.dll or libwinpthread-1.dll beside them).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# CTest, gtest_discover_tests and add_custom_command on an executable target
# run .exe files through this; the script keeps a private wine prefix.
set(ORB_WINE_PREFIX "${CMAKE_BINARY_DIR}/wine" CACHE PATH
    "Private wine prefix the Windows programs run in")
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine.sh;${ORB_WINE_PREFIX}")
