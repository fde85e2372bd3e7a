#!/usr/bin/env bash
# Runs the show once on a virtual X display and reports how well the live
# window keeps its 10 ms tick: the mean period, the lateness of the ticks
# against their due times, the CPU time the whole process takes per second of
# animation, and how long the closing drain's polls take.
#
#   bench/live_ticks.sh [build directory [data directory [orb options...]]]
#
# The build directory defaults to build, the data directory, from which the
# show reads "orbtune.xm" and "end.bmp", to <build>/data; options such as
# --scale 2 go to the show. Needs Xvfb.
# Goals: mean period within 1% of 10 ms, 99th percentile of lateness under
# 2 ms, under 5% of one core while animating.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
orb="$build/orb"
data=$(cd "${2:-$build/data}" && pwd)
shift $(( $# < 2 ? $# : 2 ))
[[ -x "$orb" ]] || { echo "live_ticks: no show at $orb; build first" >&2; exit 1; }
[[ -f "$data/end.bmp" ]] || { echo "live_ticks: no end.bmp in $data" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "live_ticks: Xvfb is not installed" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number itself and writes it once it is ready.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" \
  2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [[ -s "$work/display" ]] && break
  sleep 0.05
done
[[ -s "$work/display" ]] || { echo "live_ticks: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
display=":$(tr -d '[:space:]' <"$work/display")"

set +e
(cd "$data" && DISPLAY="$display" ORB_TICK_LOG="$work/ticks.log" "$orb" "$@")
code=$?
set -e
echo "exit code: $code"
[[ -s "$work/ticks.log" ]] || { echo "live_ticks: no tick log written" >&2; exit 1; }

# The last tick holds the closing picture and its drain, so the animation is
# measured from the first tick to the one before the last.
awk '!/^#/' "$work/ticks.log" >"$work/ticks"
last=$(tail -n 1 "$work/ticks" | cut -d' ' -f1)
awk -v last="$last" '$1 < last { print ($3 - $2) / 1e6 }' "$work/ticks" |
  sort -g >"$work/lateness"
n=$(wc -l <"$work/lateness")
p99=$(awk -v n="$n" 'NR == int(n * 0.99 + 0.999999) { print; exit }' "$work/lateness")
pmax=$(tail -n 1 "$work/lateness")
awk -v last="$last" -v p99="$p99" -v pmax="$pmax" '
  $1 == 1 { s1 = $3; c1 = $5 }
  $1 == last - 1 { s2 = $3; c2 = $5 }
  $1 < last - 1 { inside += $6 - $5 }
  $1 < last { work += ($4 - $3); late += ($3 - $2); n++ }
  END {
    span = s2 - s1
    printf "ticks: %d (animation %d, then the closing tick)\n", last, last - 1
    printf "mean period: %.4f ms\n", span / (last - 2) / 1e6
    printf "lateness: mean %.3f ms, p99 %.3f ms, max %.3f ms\n", late / n / 1e6, p99, pmax
    printf "time inside a tick: mean %.3f ms\n", work / n / 1e6
    printf "CPU while animating: %.1f%% of one core (%.1f%% inside ticks, %.2f%% between them)\n",
      100 * (c2 - c1) / span, 100 * inside / span, 100 * (c2 - c1 - inside) / span
  }' "$work/ticks"
awk '/^# polls/ { printf "closing drain: %d polls in %.2f s (%.2f us each)\n", $3, ($7 - $5) / 1e9, ($3 > 1 ? ($7 - $5) / ($3 - 1) / 1e3 : 0) }' \
  "$work/ticks.log"
exit "$code"
