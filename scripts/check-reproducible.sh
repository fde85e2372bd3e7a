#!/usr/bin/env bash
# Builds the .deb from clean clones of one commit, in folders of different
# names and depths, and compares the packages byte for byte: two builds, or
# one against a package already made from that commit (CI's, from its
# tested build). Only what is committed is built. Needs what
# scripts/setup.sh --programs installs; diffoscope, where installed, shows
# what differs.
#   scripts/check-reproducible.sh [COMMIT]                     (default: HEAD)
#   scripts/check-reproducible.sh --against PACKAGE.deb [COMMIT]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
debs=()
if [[ "${1:-}" == --against ]]; then
  [[ -f "${2:-}" ]] || { echo "check-reproducible: no package \"${2:-}\"" >&2; exit 2; }
  debs+=("$(realpath "$2")")
  shift 2
fi
commit=$(git -C "$top" rev-parse "${1:-HEAD}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for tree in "$work/one" "$work/second/tree"; do
  ((${#debs[@]} < 2)) || break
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
echo "check-reproducible: two builds of ${commit:0:12} differ" >&2
if command -v diffoscope >/dev/null; then
  diffoscope "${debs[@]}" >&2 || true
else
  for k in 0 1; do dpkg-deb -R "${debs[k]}" "$work/unpacked$k"; done
  diff -r "$work/unpacked0" "$work/unpacked1" >&2 || true
fi
exit 1
