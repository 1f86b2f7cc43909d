#!/usr/bin/env bash
# Installs what the project needs, builds the game and starts it. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build >/dev/null
jobs=$(nproc); [ "$jobs" -gt 8 ] && jobs=8
cmake --build build -j"$jobs" --target pocketleap
exec ./build/pocketleap "$@"
