#!/usr/bin/env bash
# Builds the benchmarks and measures the speed goals, each against its
# yardstick run side by side in turn:
#   1. capture: the whole show "orb-capture --raw" against the plain show
#      (orb-plain-capture), both on the same CORES cores, RUNS alternations
#      after a warm-up; the plain's time over the show's, pair by pair (goal:
#      at least 6), once the plain frames are checked to be the show's; and
#      the same with both on one core (goal: at least 5);
#   2. live: live_ticks.sh, the live window's CPU against the plain SDL2
#      port (goal: at most 0.36) with the X server's share beside it;
#   3. the closing picture's CPU share and length (from the same runs);
#   5. the show's wake-ups a second while animating and while the closing
#      picture is up (from the same runs);
#   4. the table of the frame's passes against their memory floors and
#      SDL's blit (orb-bench, on the idlest of those cores).
# At the end one line per goal says met or MISSED.
#
#   bench/run.sh [-n RUNS] [-c CORES] [BUILD_DIR] [extra orb-bench flags...]
#
# RUNS defaults to 5, BUILD_DIR to build (relative to where the command
# runs). CORES defaults to 3, the threads the capture uses (the show's and
# two that write the frames); -c 2 is a small CI machine, -c 1 the show
# alone. Exit status: 0 every goal met, 3 a goal missed, 1 something could
# not be measured.
set -euo pipefail
runs=5
cores=3
while [[ "${1:-}" == -n || "${1:-}" == -c ]]; do
  case $1 in
    -n) runs=${2:?run.sh: -n needs a number} ;;
    -c) cores=${2:?run.sh: -c needs a number} ;;
  esac
  shift 2
done
[[ "$runs" =~ ^[1-9][0-9]?$ ]] || { echo "run.sh: -n takes 1 to 99 runs" >&2; exit 1; }
[[ "$cores" =~ ^[1-9][0-9]?$ ]] || { echo "run.sh: -c takes 1 to 99 cores" >&2; exit 1; }
((cores <= $(nproc))) || cores=$(nproc)
here=$(cd "$(dirname "$0")/.." && pwd)
build_arg=${1:-"$here/build"}
[ $# -gt 0 ] && shift
# A build folder made by another generator is kept as it is.
generator=()
[[ -f "$build_arg/CMakeCache.txt" ]] || generator=(-G Ninja)
cmake -S "$here" -B "$build_arg" "${generator[@]}" >/dev/null
cmake --build "$build_arg" --target orb-bench orb-capture orb-plain-capture orb orb-plain-live \
  orb_end_picture orb-tune >/dev/null
build=$(cd "$build_arg" && pwd)
data="$build/data"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The captures write into a null device of their own.
sink="$work/null"
mknod "$sink" c 1 3 2>/dev/null || sink=/dev/null

# The idlest cores over half a second, so that other work on a shared
# machine disturbs the figures as little as it can: CORES of them for the
# captures, the idlest alone for the passes.
set_of=$(seq -s, $(($(nproc) - cores)) $(($(nproc) - 1)))
if [ -r /proc/stat ]; then
  a=$(grep '^cpu[0-9]' /proc/stat)
  sleep 0.5
  b=$(grep '^cpu[0-9]' /proc/stat)
  set_of=$(printf '%s\n%s\n' "$a" "$b" | awk '
    { idle[$1] = (idle[$1] == "" ? -$5 : idle[$1] + $5) }
    END { for (c in idle) { n = c; sub("cpu", "", n); print idle[c], n } }' |
    sort -k1,1nr | head -n "$cores" | awk '{ print $2 }' | paste -sd,)
fi
core=${set_of%%,*}
pin=() pin_one=()
if command -v taskset >/dev/null 2>&1; then
  pin=(taskset -c "$set_of")
  pin_one=(taskset -c "$core")
fi
echo "cores: $(nproc); the captures pinned to $set_of, the passes to $core"

verdicts=()
failed=0
goal() { verdicts+=("$(printf '%-22s %s' "$1" "$2")"); }

# --- 1. The capture against the plain show ----------------------------------
TIMEFORMAT='%3R %3U %3S'
# Appends "wall user sys" of one run of the command to the file Into.
timed() {
  local label=$1 into=$2 code=0
  shift 2
  { time "$@" >>"$work/capture.out" 2>&1 || code=$?; } 2>>"$into"
  [[ $code -eq 0 ]] && return 0
  echo "run.sh: $label ended with exit code $code:" >&2
  tail -n 3 "$work/capture.out" >&2
  return 1
}
# One alternation into files named Into.show and Into.plain, both pinned
# by the command words that follow; from the data directory, where the
# whole show finds its files.
capture_pair() {
  local into=$1
  shift
  (cd "$data" && timed orb-capture "$into.show" "$@" "$build/orb-capture" --raw "$sink") &&
    (cd "$data" && timed orb-plain-capture "$into.plain" "$@" \
      "$build/bench/orb-plain-capture" --raw "$sink")
}
# The plain show's time over the show's, pair by pair, after a warm-up, on
# the cores the command words that follow pin both to; Goal is the least.
capture_goal() {
  local name=$1 goal=$2 into="$work/capture.$3"
  shift 3
  local ok=1
  capture_pair "$into.warmup" "$@" || ok=0
  for _ in $(seq "$runs"); do
    ((ok)) && { capture_pair "$into" "$@" || ok=0; }
  done
  if ((!ok)); then
    failed=1
    goal "$name" "not measured (a capture failed)"
    return
  fi
  paste -d' ' "$into.plain" "$into.show" | awk -v out="$into.ratio" '
    function med(a, n,   i, j, t) {  # sorts a in place
      for (i = 2; i <= n; ++i)
        for (j = i; j > 1 && a[j - 1] > a[j]; --j) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    { p[NR] = $1; pc[NR] = $2 + $3; s[NR] = $4; sc[NR] = $5 + $6; r[NR] = $1 / $4 }
    END {
      n = NR
      ms = med(s, n); mp = med(p, n); mr = med(r, n)
      printf "  show:  %.3f s wall (%.3f-%.3f), %.0f times real time (10.23 s)\n", ms, s[1], s[n], 10.23 / ms
      printf "  plain: %.3f s wall (%.3f-%.3f)\n", mp, p[1], p[n]
      printf "  CPU medians: show %.3f s, plain %.3f s\n", med(sc, n), med(pc, n)
      printf "  plain / show, pair by pair: %.2f (%.2f-%.2f)\n", mr, r[1], r[n]
      print mr > out
    }'
  goal "$name" "$(awk -v r="$(cat "$into.ratio")" -v g="$goal" \
      'BEGIN { printf "plain / show %.2f, goal >= %g: %s", r, g, (r >= g ? "met" : "MISSED") }')"
}

echo
if ! "$here/bench/same_frames.sh" "$build"; then
  failed=1
  goal "1 capture" "not measured (the plain frames differ)"
else
  echo "1. capture: the whole show --raw against the plain show, $runs alternations, on $cores core(s)"
  capture_goal "1 capture ($cores core(s))" 6 many "${pin[@]}"
  # One core: the show's thread makes and writes every frame itself.
  if ((cores > 1)); then
    echo
    echo "1b. the same on one core (core $core)"
    capture_goal "1b capture (1 core)" 5 one "${pin_one[@]}"
  fi
fi

# --- 2 and 3. The live window against the plain port --------------------------
echo
echo "2. live window against the plain SDL2 port (and 3. the closing picture)"
code=0
"$here/bench/live_ticks.sh" -n "$runs" "$build" | tee "$work/live.out" || code=$?
# The verdict lines of live_ticks.sh, "  <what>: <figures>: met|MISSED".
pick() { sed -n "s/^  $1: \(.*: \(met\|MISSED\)\)\$/\1/p" "$work/live.out"; }
if [[ $code -eq 0 || $code -eq 3 ]]; then
  goal "2 live CPU" "$(pick 'live CPU')"
  goal "2 X server" "$(pick 'X server')"
  goal "3 closing picture" "$(pick 'closing picture')"
  goal "5 wake-ups animating" "$(pick 'wake-ups while animating')"
  goal "5 wake-ups closing" "$(pick 'wake-ups while closing')"
else
  failed=1
  goal "2 and 3 live window" "not measured (live_ticks.sh failed)"
fi

# --- 4. The frame's passes -------------------------------------------------------
echo
echo "4. the frame's passes (orb-bench, fastest of 7 repetitions)"
# The data directory holds the show's files, so the show it starts can end.
code=0
(cd "$data" && "${pin_one[@]}" "$build/bench/orb-bench" --benchmark_min_time=0.05 \
  --benchmark_min_warmup_time=0.05 --benchmark_repetitions=7 "$@") || code=$?
case $code in
  0) goal "4 pass table" "the rows with a goal: met" ;;
  3) goal "4 pass table" "the rows with a goal: MISSED (see the rows marked so)" ;;
  *) failed=1; goal "4 pass table" "not measured (orb-bench failed)" ;;
esac

echo
echo "goals"
printf '  %s\n' "${verdicts[@]}"
((failed)) && exit 1
printf '%s\n' "${verdicts[@]}" | grep -q 'MISSED' && exit 3
exit 0
