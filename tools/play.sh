#!/usr/bin/env bash
# Installs what the project needs, builds the game and starts it. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
# The game alone needs neither GoogleTest nor cpp-httplib: without them the tests are left out.
flags=()
for p in libgtest-dev libcpp-httplib-dev libbenchmark-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || flags=(-DPL_TESTS=OFF)
done
cmake -S . -B build "${flags[@]}" >/dev/null
jobs=$(nproc); [ "$jobs" -gt 8 ] && jobs=8
cmake --build build -j"$jobs" --target pocketleap
exec ./build/pocketleap "$@"
