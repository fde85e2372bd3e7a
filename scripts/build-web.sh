#!/usr/bin/env bash
# Builds the show as a web page in build-web/site/, a folder to publish as
# it is: orb.html, orb.js, orb.wasm, orb.data (the two data files,
# preloaded) and index.html (the same page). Installs what is missing first,
# with sudo when not root. The data files come from the native build in
# build/ (made here if there is none): the cross build cannot run the tools
# that make them. libopenmpt for the browser comes from
# scripts/cross-deps.sh web, built from Debian's source package and cached
# outside the build trees.
#
#   scripts/build-web.sh
#   python3 -m http.server --bind 127.0.0.1 --directory build-web/site 8000
#   # then open http://127.0.0.1:8000/ (any static file server will do)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

if [[ -f $top/build/CMakeCache.txt ]]; then
  cmake --build "$top/build" --target orb-tune orb_end_picture
else
  "$top/scripts/setup.sh" --programs
fi
prefix=$("$top/scripts/cross-deps.sh" web)

cmake -S "$top" -B "$top/build-web" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$top/cmake/emscripten.cmake" -DORB_CROSS_PREFIX="$prefix" \
  -DORB_WEB_DATA_DIR="$top/build/data" >/dev/null
cmake --build "$top/build-web" --parallel

for f in orb.html orb.js orb.wasm orb.data; do
  path=$top/build-web/site/$f
  printf 'build-web/site/%-9s %9d bytes, %9d gzipped\n' "$f" "$(stat -c %s "$path")" "$(gzip -9c "$path" | wc -c)"
done
