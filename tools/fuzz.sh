#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer + UndefinedBehaviorSanitizer) and runs
# each for FUZZ_SECONDS (default 60) from its seed corpus in tests/fuzz/corpus/<name>.
# New inputs that reach new code go to build-fuzz/corpus/<name>; a crash leaves its input in
# build-fuzz/artifacts/ and fails the script.
#   FUZZ_SECONDS=3600 bash tools/fuzz.sh          # longer runs
#   FUZZ_TARGETS="map replay" bash tools/fuzz.sh  # some targets only
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh --tests --fuzz
build="${FUZZ_BUILD_DIR:-build-fuzz}"
seconds="${FUZZ_SECONDS:-60}"
targets="${FUZZ_TARGETS:-map records console replay}"
cmake -S . -B "$build" -DPL_FUZZ=ON -DPL_BENCH=OFF -DCMAKE_CXX_COMPILER=clang++ >/dev/null
jobs=$(nproc); [ "$jobs" -gt 8 ] && jobs=8
cmake --build "$build" -j"$jobs" --target fuzz
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/tools/lsan.supp}"
mkdir -p "$build/artifacts"
failed=0
for t in $targets; do
  mkdir -p "$build/corpus/$t"
  echo "fuzz: $t for ${seconds}s"
  if ! "$build/fuzz_$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 \
      -artifact_prefix="$build/artifacts/$t-" "$build/corpus/$t" "tests/fuzz/corpus/$t" >"$build/fuzz_$t.log" 2>&1; then
    echo "fuzz: $t FAILED; the input is in $build/artifacts/, the report in $build/fuzz_$t.log"
    grep -E "ERROR|runtime error|SUMMARY" "$build/fuzz_$t.log" | head -5 || true
    failed=1
  else
    grep -E "stat::number_of_executed_units" "$build/fuzz_$t.log" || true
  fi
done
exit "$failed"
