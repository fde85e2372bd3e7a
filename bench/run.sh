#!/bin/sh
# Builds the benchmarks and runs them on one core, then prints the table of
# ratios; exit status 3 means a goal was missed.
#   bench/run.sh [build-dir] [extra benchmark flags...]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$here/build"}
[ $# -gt 0 ] && shift
cmake -S "$here" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target orb-bench orb-capture >/dev/null
# One core, the idlest over half a second, so that other work on a shared
# machine disturbs the figures as little as it can.
core=$(( $(nproc) - 1 ))
if [ -r /proc/stat ]; then
  a=$(grep '^cpu[0-9]' /proc/stat)
  sleep 0.5
  b=$(grep '^cpu[0-9]' /proc/stat)
  core=$(printf '%s\n%s\n' "$a" "$b" | awk '
    { idle[$1] = (idle[$1] == "" ? -$5 : idle[$1] + $5) }
    END { best = -1; for (c in idle) if (idle[c] > best) { best = idle[c]; pick = c }
          sub("cpu", "", pick); print pick }')
fi
pin=""
command -v taskset >/dev/null 2>&1 && pin="taskset -c $core"
echo "cores: $(nproc); pinned to core $core"
# The data directory holds the show's files, so the whole show below can end.
cd "$build/data"
status=0
$pin "$build/bench/orb-bench" --benchmark_min_time=0.05 --benchmark_min_warmup_time=0.05 --benchmark_repetitions=7 "$@" || status=$?
echo
echo "whole show, captured to /dev/null (1023 ticks; real time is 10.23 s):"
$pin "$build/orb-capture" --raw /dev/null
exit $status
