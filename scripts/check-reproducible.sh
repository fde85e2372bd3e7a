#!/usr/bin/env bash
# Builds the .deb twice from clean clones of one commit, in folders of
# different names and depths, and compares the two packages byte for byte.
# Only what is committed is built. Needs what scripts/setup.sh --programs
# installs; diffoscope, where installed, shows what differs.
#   scripts/check-reproducible.sh [COMMIT]      (default: HEAD)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$top" rev-parse "${1:-HEAD}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

debs=()
for tree in "$work/one" "$work/second/tree"; do
  git clone -q --no-hardlinks "$top" "$tree"
  git -C "$tree" checkout -q --detach "$commit"
  cmake -S "$tree" -B "$tree/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DORB_TESTS=OFF -DORB_BENCH=OFF >"$work/log" 2>&1 || { cat "$work/log" >&2; exit 1; }
  cmake --build "$tree/build" --parallel >"$work/log" 2>&1 || { cat "$work/log" >&2; exit 1; }
  (cd "$tree/build" && cpack -G DEB >"$work/log" 2>&1) || { cat "$work/log" >&2; exit 1; }
  debs+=("$(ls "$tree"/build/orb_*.deb)")
done
if cmp -s "${debs[0]}" "${debs[1]}"; then
  echo "check-reproducible: $(basename "${debs[0]}") of ${commit:0:12}: the same bytes twice" \
       "($(sha256sum <"${debs[0]}" | cut -c1-16))"
  exit 0
fi
echo "check-reproducible: the two builds of ${commit:0:12} differ" >&2
if command -v diffoscope >/dev/null; then
  diffoscope "${debs[@]}" >&2 || true
else
  for deb in "${debs[@]}"; do mkdir -p "$deb.x" && dpkg-deb -R "$deb" "$deb.x"; done
  diff -r "${debs[0]}.x" "${debs[1]}.x" >&2 || true
fi
exit 1
