#!/usr/bin/env bash
# The picture of the includes between the project's folders: one line
# "FROM -> TO (N)" for every pair of top-level folders where files of FROM
# include headers of TO. With --check it prints only the arrows that run
# the wrong way (from the show's lower subsystems raster/, geometry/, show/,
# or from platform/, up to shell/) and fails if there is one.
#
#   scripts/include-graph.sh [--check]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
edges=$(git ls-files -- '*.h' '*.cpp' | while read -r file; do
  from=${file%%/*}
  # Headers are named from the top (shell/Unit1.h, platform/vcl/Forms.h).
  sed -n 's|^#include "\([a-z0-9]*\)/.*"|\1|p' "$file" | while read -r to; do
    if [[ -d "$to" && "$to" != "$from" ]]; then echo "$from -> $to"; fi
  done
done | sort | uniq -c | awk '{ printf "%s %s %s (%d)\n", $2, $3, $4, $1 }')
if [[ "${1:-}" != "--check" ]]; then
  echo "$edges"
  exit 0
fi
wrong=$(echo "$edges" | grep -E '^(raster|geometry|show|platform) -> shell ' || true)
if [[ -n "$wrong" ]]; then
  echo "includes that run up to shell/:"
  echo "$wrong"
  exit 1
fi
echo "no include runs from raster/, geometry/, show/ or platform/ up to shell/"
