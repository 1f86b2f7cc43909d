#!/usr/bin/env bash
# Installs what the project and its tests need (tools/install-deps.sh --tests --analytics), builds
# it and runs every test.
#   BUILD_DIR (default build), SANITIZE=1 for AddressSanitizer + UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh --tests --analytics
build="${BUILD_DIR:-build}"
flags=(-DPL_TESTS=ON)
if [ "${SANITIZE:-0}" = 1 ]; then flags+=(-DPL_SANITIZE=ON -DPL_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug); fi
cmake -S . -B "$build" "${flags[@]}" >/dev/null
jobs=$(nproc); [ "$jobs" -gt 8 ] && jobs=8
cmake --build "$build" -j"$jobs"
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ctest --test-dir "$build" --output-on-failure --no-tests=error -j"$jobs"
