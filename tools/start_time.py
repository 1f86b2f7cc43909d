#!/usr/bin/env python3
"""Headless start-up time: from just before the process is started to its first frame run.

  tools/start_time.py [--binary build-rel/pocketleap] [--runs 20]

Runs `pocketleap --headless --frames 1 --stats` repeatedly (one data folder, made once) and
prints the median and the fastest time to the first frame, and to the process's exit. The game
prints the steady clock when its first frame has run; this script reads the same clock
(CLOCK_MONOTONIC) right before it starts the process, so the figure includes exec, loading the
shared libraries and the game's start-up.
"""
import argparse
import re
import statistics
import subprocess
import sys
import tempfile
import time


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--binary", default="build-rel/pocketleap")
    ap.add_argument("--runs", type=int, default=20)
    args = ap.parse_args()
    with tempfile.TemporaryDirectory() as data:
        cmd = [args.binary, "--headless", "--frames", "1", "--stats", "--data-dir", data]
        subprocess.run(cmd, capture_output=True, check=True)  # the data folder's first run is not measured
        first, exits = [], []
        for _ in range(args.runs):
            t0 = time.monotonic_ns()
            p = subprocess.run(cmd, capture_output=True, text=True)
            t1 = time.monotonic_ns()
            m = re.search(r"first frame done at steady (\d+) ns", p.stdout)
            if p.returncode != 0 or not m:
                sys.exit(f"start_time: unexpected output (status {p.returncode}):\n{p.stdout}{p.stderr}")
            first.append((int(m.group(1)) - t0) / 1e6)
            exits.append((t1 - t0) / 1e6)
    print(f"first frame: median {statistics.median(first):.1f} ms, fastest {min(first):.1f} ms ({args.runs} runs)")
    print(f"exit:        median {statistics.median(exits):.1f} ms, fastest {min(exits):.1f} ms")


if __name__ == "__main__":
    main()
