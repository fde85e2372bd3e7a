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
core=$(( $(nproc) - 1 ))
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
