#!/usr/bin/env bash
# Soak: plays the game scene headless and reloads it CYCLES times (default 800), each cycle
# running FRAMES frames (default 120), then prints the peak memory of a short run (the start)
# and of the long run (the end) and the growth per cycle. A leak shows as steady growth.
#   bash tools/soak.sh                 # uses build/pocketleap
#   CYCLES=2000 BIN=build-asan/pocketleap bash tools/soak.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bin="${BIN:-build/pocketleap}"
cycles="${CYCLES:-800}"
frames="${FRAMES:-120}"
warm=50
[ -x "$bin" ] || { echo "soak: $bin not built (cmake --build build)"; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Peak resident set (KB) of a run of n cycles, each: load the play scene, run its frames.
peak() {
  local n=$1 script="$work/soak-$1.txt"
  : >"$script"
  for ((i = 0; i < n; ++i)); do printf 'load 1\nframes %s\n' "$frames" >>"$script"; done
  /usr/bin/time -f '%M' -o "$work/rss-$n" "$bin" --headless --data-dir "$work/data-$n" --script "$script" \
    >"$work/out-$n" 2>&1 || { echo "soak: the run of $n cycles failed:"; tail -5 "$work/out-$n"; exit 1; }
  if grep -q '^error' "$work/out-$n"; then echo "soak: errors in the run of $n cycles:"; grep '^error' "$work/out-$n" | head -5; fi
  cat "$work/rss-$n"
}

start=$(peak "$warm")
end=$(peak "$cycles")
echo "soak: $warm cycles: peak ${start} KB (start)"
echo "soak: $cycles cycles: peak ${end} KB (end)"
awk -v s="$start" -v e="$end" -v a="$warm" -v b="$cycles" \
  'BEGIN { printf "soak: growth %.2f KB per cycle over %d cycles\n", (e - s) / (b - a), b - a }'
