#!/usr/bin/env python3
"""Records a winning replay for every shipped level by playing it headless, and checks them.

    python3 tools/make_replays.py                 re-record every level into content/replays/
    python3 tools/make_replays.py C04 C07         re-record those levels only
    python3 tools/make_replays.py --check         play every replay back on a fresh data folder
options: --binary PATH (default build/pocketleap), --jobs N (parallel runs, default 6),
         --beam N (search width, default 3), --resume (after a small change to a map: keep the
         saved replay's inputs up to where it now fails and search on from there)

The levels are the maps in content/levels/ (the fallback L00 too: it is played through the first
level of the map order that has no map, and skipped with a note when there is none).

How a level is solved: the player holds right from the first frame; the search adds jumps. Every
candidate is played by `pocketleap --headless --replay FILE --replay-trace TRACE` on a fresh data
folder, so what is found is exactly what the game does. The trace (the player each frame) tells
where the attempt fails: the first death (a heart lost) or the first time the player stops making
headway. Candidates put a single or a double jump (or a new press of run right) at each frame of
a window before that failure; the ones that get furthest right before failing are kept (a beam),
until one reaches the door with no heart lost. Enemies need nothing of their own: a jump that
clears one or lands on it (a stomp) is found like any other; a level the search cannot solve is
searched again with a beam twice and four times as wide. The replay written is checked again on a fresh
data folder before it is saved, and it ends `expect won`.
"""
import argparse
import concurrent.futures as futures
import json
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
LEVELS_DIR = os.path.join(ROOT, "content", "levels")
REPLAYS_DIR = os.path.join(ROOT, "content", "replays")
SEED = 1
WINDOW = 72               # frames before a failure in which a jump is tried
STEP = 2                  # frames between tried jump frames
DOUBLE_GAPS = (7, 11, 15, 20, 26)  # frames from the first to the second jump of a double jump
STUCK_FRAMES, STUCK_GAIN = 24, 0.06  # no headway: less than this gain in x over these frames
MAX_ROUNDS = 60


def replay_text(level, inputs, expect=None, comment=None):
    lines = []
    if comment:
        lines += ["# " + c for c in comment]
    lines += ["level " + level, "seed %d" % SEED]
    lines += ["frame %d %s %s" % i for i in inputs]
    if expect:
        lines.append("expect " + expect)
    return "\n".join(lines) + "\n"


class Runner:
    def __init__(self, binary, scratch):
        self.binary, self.scratch, self.count = binary, scratch, 0

    def play(self, level, inputs, trace=True):
        """Plays a replay on a fresh data folder: (result line as a dict or None, exit status,
        trace rows [(frame, x, y, dead, hearts)], stderr)."""
        work = tempfile.mkdtemp(dir=self.scratch)
        try:
            path = os.path.join(work, "attempt.replay")
            with open(path, "w") as f:
                f.write(replay_text(level, inputs))
            cmd = [self.binary, "--headless", "--data-dir", os.path.join(work, "data"), "--replay", path]
            if trace:
                cmd += ["--replay-trace", os.path.join(work, "trace.txt")]
            p = subprocess.run(cmd, capture_output=True, text=True, timeout=120)
            self.count += 1
            result = None
            for line in p.stdout.splitlines():
                if line.startswith("{"):
                    result = json.loads(line)
            rows = []
            if trace and os.path.exists(os.path.join(work, "trace.txt")):
                with open(os.path.join(work, "trace.txt")) as f:
                    for line in f:
                        w = line.split()
                        if not w or w[0] == "#" or w[1] == "-":
                            continue
                        rows.append((int(w[0]), float(w[1]), float(w[2]), w[7] == "1", int(w[8])))
            return result, p.returncode, rows, p.stderr
        finally:
            shutil.rmtree(work, ignore_errors=True)


class Attempt:
    """A candidate input list with how far it got."""

    def __init__(self, inputs, result, rows):
        self.inputs = inputs
        self.won = bool(result) and result.get("result") == "won" and result.get("hearts") == 3
        self.fail, self.progress = failure(rows)
        if self.won:
            self.progress = float("inf")

    def last_frame(self):
        return self.inputs[-1][0] if self.inputs else 0

    def key(self):
        # Furthest first; among equals the one that fails later, then the shorter input list.
        return (self.won, round(self.progress, 2), self.fail, -len(self.inputs))


def failure(rows):
    """The frame the attempt fails at (first death, or when headway stops) and the largest x
    reached before it."""
    best, fail = -1e9, rows[-1][0] if rows else 0
    for i, (frame, x, _y, dead, hearts) in enumerate(rows):
        if dead or hearts < 3:
            fail = frame
            break
        if i >= STUCK_FRAMES and x - rows[i - STUCK_FRAMES][1] < STUCK_GAIN:
            fail = rows[i - STUCK_FRAMES][0]
            break
    for frame, x, _y, _dead, _hearts in rows:
        if frame > fail:
            break
        best = max(best, x)
    return fail, best


def candidates(attempt):
    """Input lists that add one jump, double jump or run press before the attempt's failure."""
    base, last, fail = attempt.inputs, attempt.last_frame(), attempt.fail
    out = []
    for j in range(max(last + 1, fail - WINDOW), fail + 1, STEP):
        single = [(j, "hold", "jump"), (j + 1, "release", "jump")]
        out.append(base + single)
        for gap in DOUBLE_GAPS:
            out.append(base + single + [(j + gap, "hold", "jump"), (j + gap + 1, "release", "jump")])
    for j in range(max(last + 1, fail - 6), fail + 30, 6):
        out.append(base + [(j, "hold", "right")])
    return out


def saved_inputs(level):
    """The inputs of the level's saved replay, or None when it has none."""
    path = os.path.join(REPLAYS_DIR, level + ".replay")
    if not os.path.exists(path):
        return None
    inputs = []
    with open(path) as f:
        for line in f:
            w = line.split()
            if len(w) == 4 and w[0] == "frame":
                inputs.append((int(w[1]), w[2], w[3]))
    return inputs or None


def resume_point(runner, level, inputs):
    """The saved inputs cut to what still holds on the changed map: everything more than WINDOW
    frames before the frame where the old run now fails (a jump cut in half is dropped whole),
    so the search goes on from there instead of from the first frame."""
    result, _status, rows, _err = runner.play(level, inputs)
    if result is None:
        return None
    fail, _ = failure(rows)
    kept = [i for i in inputs if i[0] < fail - WINDOW]
    while kept and kept[-1][1] == "hold" and kept[-1][2] == "jump":
        kept.pop()
    return kept if kept and kept[0] == (0, "hold", "right") else None


def solve(runner, level, pool, beam_width, log, resume=False):
    start = [(0, "hold", "right")]
    if resume and (saved := saved_inputs(level)):
        start = resume_point(runner, level, saved) or start
        log("  resuming from the saved replay's first %d inputs" % len(start))
    result, status, rows, err = runner.play(level, start)
    if result is None:
        return None, err.strip() or "no result (exit %d)" % status
    if result.get("level") != level:
        return None, "level %s did not load (%s did)" % (level, result.get("level"))
    beam = [Attempt(start, result, rows)]
    seen = set()
    for rnd in range(MAX_ROUNDS):
        done = [a for a in beam if a.won]
        if done:
            return min(done, key=lambda a: len(a.inputs)).inputs, None
        todo = []
        for a in beam:
            for c in candidates(a):
                if tuple(c) not in seen:
                    seen.add(tuple(c))
                    todo.append((a, c))
        plays = list(pool.map(lambda t: (t[0], t[1], runner.play(level, t[1])), todo))
        # Keep the best few that got further than the attempt they grew from, one per headway.
        better = []
        for parent, c, (r, _s, rows, _e) in plays:
            child = Attempt(c, r, rows)
            if child.progress > parent.progress + 0.05:
                better.append(child)
        better.sort(key=Attempt.key, reverse=True)
        kept, heads = [], set()
        for c in better:
            h = round(c.progress, 1)
            if h in heads and not c.won:
                continue
            heads.add(h)
            kept.append(c)
            if len(kept) == beam_width:
                break
        log("  round %d: %d tried, best x %.2f%s" % (rnd + 1, len(todo), kept[0].progress if kept else float("nan"),
                                                   " (won)" if kept and kept[0].won else ""))
        if not kept:
            return None, "no jump gets past x %.2f" % max(a.progress for a in beam)
        beam = kept
    return None, "no win after %d rounds" % MAX_ROUNDS


def shipped_levels():
    return sorted(f[:-4] for f in os.listdir(LEVELS_DIR) if f.endswith(".tmj"))


def check(runner, names):
    """Plays each replay on a fresh data folder; returns the number that do not win."""
    failed = 0
    for name in names:
        path = os.path.join(REPLAYS_DIR, name + ".replay")
        if not os.path.exists(path):
            print("%s: no replay" % name)
            failed += 1
            continue
        with open(path) as f:
            text = f.read()
        work = tempfile.mkdtemp(dir=runner.scratch)
        p = subprocess.run([runner.binary, "--headless", "--data-dir", os.path.join(work, "data"), "--replay", path],
                           capture_output=True, text=True, timeout=120)
        shutil.rmtree(work, ignore_errors=True)
        ok = p.returncode == 0 and "expect won" in text and '"result":"won"' in p.stdout
        print("%s: %s %s" % (name, "ok" if ok else "FAILED", p.stdout.strip() or p.stderr.strip()))
        failed += not ok
    return failed


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("levels", nargs="*", help="level names (default: every map in content/levels)")
    ap.add_argument("--binary", default=os.path.join(ROOT, "build", "pocketleap"))
    ap.add_argument("--jobs", type=int, default=6)
    ap.add_argument("--beam", type=int, default=3)
    ap.add_argument("--quick", action="store_true",
                    help="a coarser search (jumps tried every 3 frames over 54, three double-jump gaps): about"
                         " a third of the runs a round, for long levels on a busy machine")
    ap.add_argument("--check", action="store_true", help="play the replays back instead of recording")
    ap.add_argument("--resume", action="store_true",
                    help="keep the saved replay up to where it now fails and search on from there")
    args = ap.parse_args()
    if args.quick:
        global WINDOW, STEP, DOUBLE_GAPS
        WINDOW, STEP, DOUBLE_GAPS = 54, 3, (8, 14, 22)
    if not os.access(args.binary, os.X_OK):
        sys.exit("no executable %s: build first, or pass --binary" % args.binary)
    names = args.levels or shipped_levels()
    scratch = tempfile.mkdtemp(prefix="pl-replays-")
    # Play a copy, so a rebuild while the search runs does not change the game under it.
    binary = os.path.join(scratch, "pocketleap")
    shutil.copy2(args.binary, binary)
    runner = Runner(binary, scratch)
    try:
        if args.check:
            sys.exit(1 if check(runner, [n for n in names if n != "L00" or os.path.exists(
                os.path.join(REPLAYS_DIR, "L00.replay"))]) else 0)
        os.makedirs(REPLAYS_DIR, exist_ok=True)
        failed = []
        with futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            for name in names:
                # A narrow search is quick but can lose the one line through a tight spot (a
                # staircase of walls, an enemy met at a jump); a level it cannot solve is
                # searched again, wider.
                for beam in (args.beam, args.beam * 2, args.beam * 4):
                    print("%s: searching (beam %d)" % (name, beam), flush=True)
                    inputs, why = solve(runner, name, pool, beam, lambda s: print(s, flush=True), args.resume)
                    if inputs is not None or "did not load" in (why or "") or "not reachable" in (why or ""):
                        break
                if inputs is None:
                    if name == "L00" and "not reachable" in (why or ""):
                        print("%s: skipped, %s" % (name, why))
                        continue
                    print("%s: FAILED, %s" % (name, why))
                    failed.append(name)
                    continue
                result, status, _rows, err = runner.play(name, inputs, trace=False)
                if status != 0 or not result or result.get("result") != "won" or result.get("level") != name:
                    print("%s: FAILED on the check run: %s %s" % (name, result, err.strip()))
                    failed.append(name)
                    continue
                text = replay_text(name, inputs, "won", [
                    "%s: a winning run (%.2f s, %d coins), found by tools/make_replays.py." % (
                        name, result["seconds"], result["coins"]),
                    "Re-record it after a change to the map or the physics: python3 tools/make_replays.py %s" % name])
                with open(os.path.join(REPLAYS_DIR, name + ".replay"), "w") as f:
                    f.write(text)
                print("%s: wrote content/replays/%s.replay (%d inputs, %.2f s)" % (
                    name, name, len(inputs), result["seconds"]), flush=True)
        print("%d runs" % runner.count)
        if failed:
            sys.exit("no winning replay for: " + " ".join(failed))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
