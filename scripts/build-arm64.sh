#!/usr/bin/env bash
# Builds the show for 64-bit ARM Linux (a Raspberry Pi with 64-bit Debian)
# into build-arm64/ from Debian packages alone, from any directory, as root
# or as a user who may sudo:
#   - adds the arm64 architecture to dpkg where it is not there yet (this
#     changes the machine's apt set-up: apt fetches arm64 package lists from
#     then on) and installs what is missing: the aarch64-linux-gnu compilers,
#     qemu-user, the arm64 libraries of multiarch, and what the tests run on
#     the build machine (Xvfb, ffmpeg);
#   - cross-builds with cmake/aarch64-linux-gnu.cmake, the data files made by
#     the build's own arm64 tools under qemu-user, byte for byte the x86-64
#     ones;
#   - makes build-arm64/orb_<version>_arm64.deb.
# scripts/test-arm64.sh runs the tests. CMAKE_BUILD_PARALLEL_LEVEL sets the
# number of jobs, as for any CMake build.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build-arm64

# The build machine's: compilers, emulator, build tools and the programs the
# tests start (Xvfb compiles its keymap with xkbcomp; the error report needs
# core X fonts). The target's: the libraries the programs and tests link,
# and Mesa's drivers for the tests of the GL renderer.
host=(g++-aarch64-linux-gnu qemu-user cmake ninja-build pkg-config dpkg-dev
      xvfb x11-xkb-utils xfonts-base ffmpeg)
target=(libsdl2-dev libopenmpt-dev libx11-dev libgtest-dev libxmp-dev libgl1-mesa-dri)

as_root=()
[[ $(id -u) -eq 0 ]] || as_root=(sudo)
added=
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  echo "build-arm64: adding the arm64 architecture to dpkg" >&2
  "${as_root[@]}" dpkg --add-architecture arm64
  added=1
fi
missing=()
for pkg in "${host[@]}" "${target[@]/%/:arm64}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
if [[ -n $added ]] || ((${#missing[@]})); then
  echo "build-arm64: installing ${missing[*]}" >&2
  "${as_root[@]}" apt-get update >&2
  # Of the arm64 libraries only what they depend on: their recommends would
  # pull in arm64 programs beside the host's.
  ((${#missing[@]} == 0)) || DEBIAN_FRONTEND=noninteractive "${as_root[@]}" \
    apt-get install -y --no-install-recommends "${missing[@]}" >&2
fi

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$top/cmake/aarch64-linux-gnu.cmake" -DORB_TESTS=ON -DORB_BENCH=OFF
cmake --build "$build"
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/orb_*_arm64.deb
