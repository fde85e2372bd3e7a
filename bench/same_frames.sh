#!/usr/bin/env bash
# Whether the plain show (orb-plain-capture) makes the very frames the show
# makes (orb-capture), byte for byte, over its first TICKS ticks: the plain
# capture is a yardstick only while it does. On a difference, says at which
# frame and pixel.
#   bench/same_frames.sh [BUILD_DIR [TICKS]]
# TICKS defaults to 1022, every animated frame. Exit status 0 the same,
# 1 different or a tool failed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
ticks=${2:-1022}
[[ "$ticks" =~ ^[0-9]+$ ]] && ((ticks >= 1 && ticks <= 1022)) ||
  { echo "same_frames: TICKS is 1 to 1022" >&2; exit 1; }
show="$build/orb-capture"
plain="$build/bench/orb-plain-capture"
for exe in "$show" "$plain"; do
  [[ -x "$exe" ]] || { echo "same_frames: no program at $exe; build first" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
frame=$((640 * 480 * 3))

# The show runs in an empty folder: no music and no closing picture are
# needed before the last animated tick. Both write to pipes.
cd "$work"
set +e
result=$(cmp <("$show" --raw - --ticks "$ticks" 2>"$work/show.err") \
             <("$plain" --raw - --ticks "$ticks" 2>"$work/plain.err") 2>&1)
code=$?
set -e
if [[ $code -eq 0 ]]; then
  echo "plain frames: the same as the show's, $ticks frames"
  exit 0
fi
for tool in show plain; do
  [[ -s "$work/$tool.err" ]] && grep -v ' ticks, ' "$work/$tool.err" >&2
done
byte=$(sed -n 's/.* differ: byte \([0-9]*\),.*/\1/p' <<<"$result")
if [[ -n "$byte" ]]; then
  k=$(((byte - 1) / frame))
  p=$((((byte - 1) % frame) / 3))
  echo "plain frames: DIFFERENT from the show's at frame $((k + 1)), pixel ($((p % 640)), $((p / 640)))" >&2
else
  echo "plain frames: DIFFERENT from the show's: $result" >&2
fi
exit 1
