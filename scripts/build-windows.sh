#!/usr/bin/env bash
# Builds the show for 64-bit Windows into build-windows/ from Debian packages
# alone, from any directory, as root or as a user who may sudo:
#   - installs what is missing: mingw-w64, wine, Xvfb (scripts/cross-deps.sh),
#     and for the Linux side of the tests a compiler, Xlib and GoogleTest;
#   - makes the build's own wine prefix, in the background while the
#     libraries build;
#   - cross-builds SDL2, libopenmpt, googletest and libxmp from Debian's
#     source packages, cached by version outside the build tree
#     (scripts/cross-deps.sh), so that a second run only checks them;
#   - builds the project, whose data files its own .exe tools make under
#     wine, and build-windows/orb-<version>-windows-x64.zip;
#   - sets the prefix of the window's tests to a desktop scaled to 150%.
# scripts/test-windows.sh runs the tests.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build-windows

# The Linux programs of the tests: the wine live test is built with the
# host's compiler, and Xvfb compiles its keymap with xkbcomp.
host=(g++ cmake ninja-build libx11-dev libgtest-dev x11-xkb-utils wine wine64)
missing=()
for pkg in "${host[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
if ((${#missing[@]})); then
  as_root=()
  [[ $(id -u) -eq 0 ]] || as_root=(sudo)
  echo "build-windows: installing ${missing[*]}" >&2
  "${as_root[@]}" apt-get update >&2
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y "${missing[@]}" >&2
fi

# Making a prefix takes a while and needs none of the libraries: the build's
# and that of the tests of the show's window (tests/wine). The build's first
# wine program waits for its prefix (wine.sh holds a lock while making it).
mkdir -p "$build"
"$top/scripts/wine.sh" "$build/wine" &
making=$!
"$top/scripts/wine.sh" "$build/wine-live" &
makingLive=$!
trap 'kill "$making" "$makingLive" 2>/dev/null || true' EXIT

prefix=$("$top/scripts/cross-deps.sh" windows)
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" -DORB_CROSS_PREFIX="$prefix" \
  -DORB_WINE_PREFIX="$build/wine" -DORB_TESTS=ON -DORB_BENCH=OFF
# The build runs wine programs side by side: its data tools and the test
# listings. Started together in a prefix whose server is not up, some of
# them fail at start; one server started first serves them all.
wait "$making"
wine=$top/scripts/wine.sh
"$wine" "$build/wine" --start-server
trap 'kill "$makingLive" 2>/dev/null || true; "$wine" "$build/wine" --stop-server || true' EXIT
cmake --build "$build" --parallel "$(nproc)"
wait "$makingLive"
"$wine" "$build/wine" --stop-server || true
# The show's window is tested on a desktop scaled to 150%, as many laptops
# are set: 144 dots an inch, where Windows reads them.
"$wine" "$build/wine-live" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f \
  >/dev/null
"$wine" "$build/wine-live" --stop-server || true
trap - EXIT
ls "$build"/orb-*-windows-x64.zip
