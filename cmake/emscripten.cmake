# Builds for the browser with Debian's emscripten, against the libraries
# scripts/cross-deps.sh web builds. Use it in place of emcmake:
#
#   cmake -S . -B build-web -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake \
#         -DORB_CROSS_PREFIX="$(scripts/cross-deps.sh web)"

include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

if(NOT ORB_CROSS_PREFIX)
  set(ORB_CROSS_PREFIX "$ENV{ORB_CROSS_PREFIX}")
endif()
set(ORB_CROSS_PREFIX "${ORB_CROSS_PREFIX}" CACHE PATH
    "Prefix of the cross-built web libraries (scripts/cross-deps.sh web)")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ORB_CROSS_PREFIX)
# An empty root would let the searches below fall through to the host's own
# libraries.
if(NOT IS_DIRECTORY "${ORB_CROSS_PREFIX}")
  message(FATAL_ERROR "ORB_CROSS_PREFIX='${ORB_CROSS_PREFIX}' is no directory; "
                      "pass -DORB_CROSS_PREFIX=\"$(scripts/cross-deps.sh web)\"")
endif()
# The cross-built libraries before whatever the emscripten sysroot holds.
list(PREPEND CMAKE_FIND_ROOT_PATH "${ORB_CROSS_PREFIX}")

# emcmake leaves pkg-config's search path alone, and so would this file:
# the host's libopenmpt.pc would be taken. The prefix holds static libraries
# alone, so their private dependencies are always wanted.
set(ENV{PKG_CONFIG_LIBDIR} "${ORB_CROSS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(PKG_CONFIG_ARGN --static)

# Every optimised link runs Debian's acorn under node, and the node first on
# PATH may not be Debian's and not find it. The frozen system cache cannot
# record a passed sanity check, so emcc would repeat it on every call.
set(ENV{NODE_PATH} /usr/share/nodejs)
set(ENV{EMCC_SKIP_SANITY_CHECK} 1)
set(CMAKE_C_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs EMCC_SKIP_SANITY_CHECK=1)
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_C_LINKER_LAUNCHER})

# libopenmpt reports errors by throwing, and emscripten catches nothing
# unless both the code with the try and the link are built for it.
set(CMAKE_CXX_FLAGS_INIT -fexceptions)
# Debian's emcc crashes in its HTML minifier.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions -sMINIFY_HTML=0")
