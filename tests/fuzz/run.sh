#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) in build-fuzz/, the project configured with
# ORB_FUZZ so that they link its own libraries, and runs them side by side
# for a bounded time each on a corpus that starts from the seeds our own
# writers make.
#
#   tests/fuzz/run.sh [SECONDS] [NAME...]
#
# SECONDS per target (default 60); NAME picks targets by the name of their
# <name>.cmake file (default: all). Only the targets and what they link are
# built. Inputs that crash are kept in build-fuzz/<name>/crashes/ and make
# the script fail, as does a target that does not build. Needs clang and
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

# -O1 with debug lines, as libFuzzer's own guide builds its targets.
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DORB_FUZZ=ON -DORB_TESTS=ON -DORB_BENCH=OFF >/dev/null
targets=()
for name in "${names[@]}"; do
  targets+=("fuzz_$name")
  grep -q "orb_fuzz_seeds($name" "$here/$name.cmake" && targets+=("seeds_$name")
done
cmake --build "$build" --target "${targets[@]}"

bin="$build/tests/fuzz"
pids=()
for name in "${names[@]}"; do
  work="$build/$name"
  mkdir -p "$work/corpus" "$work/crashes"
  [[ -x "$bin/seeds_$name" ]] && "$bin/seeds_$name" "$work/corpus"
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384
        -print_final_stats=1 -artifact_prefix="$work/crashes/")
  [[ -f "$here/$name.dict" ]] && args+=(-dict="$here/$name.dict")
  echo "== fuzz_$name for ${seconds}s"
  "$bin/fuzz_$name" "${args[@]}" "$work/corpus" 2>"$work/log.txt" &
  pids+=($!)
done

status=0
for k in "${!names[@]}"; do
  name=${names[$k]}
  work="$build/$name"
  if ! wait "${pids[$k]}"; then
    echo "fuzz_$name failed (log: $work/log.txt)"
    status=1
  fi
  echo "== fuzz_$name"
  grep -E '^(stat::|Done|==[0-9]+==ERROR|SUMMARY)' "$work/log.txt" || true
  if compgen -G "$work/crashes/*" >/dev/null; then
    echo "fuzz_$name: inputs that failed are in $work/crashes/ (log: $work/log.txt)"
    status=1
  fi
done
exit $status
