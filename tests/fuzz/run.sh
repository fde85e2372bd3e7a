#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs each for a bounded time
# on a corpus that starts from the seeds our own writers make.
#
#   tests/fuzz/run.sh [SECONDS] [NAME...]
#
# SECONDS per target (default 60); NAME picks targets by the name of their
# <name>.cmake file (default: all). Inputs that crash are kept in
# build-fuzz/<name>/crashes/ and make the script fail. Needs clang and
# libclang-rt-14-dev.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
here="$top/tests/fuzz"
build="$top/build-fuzz"
seconds="${1:-60}"
[[ $# -gt 0 ]] && shift
if [[ $# -gt 0 ]]; then
  names=("$@")
else
  names=()
  for part in "$here"/*.cmake; do names+=("$(basename "$part" .cmake)"); done
fi

for name in "${names[@]}"; do
  [[ -f "$here/$name.cmake" ]] || { echo "run.sh: no fuzz target $name (no $name.cmake)" >&2; exit 2; }
done

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=()
for name in "${names[@]}"; do
  targets+=("fuzz_$name")
  grep -q "orb_fuzz_seeds($name" "$here/$name.cmake" && targets+=("seeds_$name")
done
cmake --build "$build" --target "${targets[@]}"

status=0
for name in "${names[@]}"; do
  work="$build/$name"
  mkdir -p "$work/corpus" "$work/crashes"
  [[ -x "$build/seeds_$name" ]] && "$build/seeds_$name" "$work/corpus"
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384
        -print_final_stats=1 -artifact_prefix="$work/crashes/")
  [[ -f "$here/$name.dict" ]] && args+=(-dict="$here/$name.dict")
  echo "== fuzz_$name for ${seconds}s"
  if ! "$build/fuzz_$name" "${args[@]}" "$work/corpus" 2>"$work/log.txt"; then
    status=1
  fi
  grep -E '^(stat::|Done|==[0-9]+==ERROR|SUMMARY)' "$work/log.txt" || true
  if compgen -G "$work/crashes/*" >/dev/null; then
    echo "fuzz_$name: inputs that failed are in $work/crashes/ (log: $work/log.txt)"
    status=1
  fi
done
exit $status
