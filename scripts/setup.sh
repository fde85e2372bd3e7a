#!/usr/bin/env bash
# Installs whichever of the packages listed are missing, then configures and
# builds the project in build/. Uses sudo for the install when not run as
# root.
#   scripts/setup.sh             everything: programs, tests and benchmarks
#   scripts/setup.sh --programs  only what building and watching the show need
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

lists=("$top/scripts/packages.txt" "$top/scripts/test-packages.txt")
options=(-DORB_TESTS=ON -DORB_BENCH=ON)
if [[ "${1:-}" == --programs ]]; then
  lists=("$top/scripts/packages.txt")
  options=(-DORB_TESTS=OFF -DORB_BENCH=OFF)
elif [[ $# -gt 0 ]]; then
  echo "usage: scripts/setup.sh [--programs]" >&2
  exit 2
fi

missing=()
while read -r pkg; do
  [[ -z "$pkg" || "$pkg" == \#* ]] && continue
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done < <(cat "${lists[@]}")

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  as_root=()
  [[ $(id -u) -eq 0 ]] || as_root=(sudo)
  "${as_root[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y "${missing[@]}"
fi

cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${options[@]}"
cmake --build "$top/build" --parallel
