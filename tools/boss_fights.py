#!/usr/bin/env python3
"""Plays every boss fight headless with a fixed strategy that knows nothing of the replays, and
says whether it wins within the level timer and with how much to spare.

    python3 tools/boss_fights.py [--binary build/pocketleap] [--seeds 1,2,3] [LEVEL ...]

The fighter sees what a player sees: the map (ground, ledges, the launch pad) and where the
player and the boss are. It starts at the checkpoint before the boss's arena (put there by the
console: the player's checkpoint is moved and a death sends it there; the hearts are then set
back to three) and plays by this rule:
  - run right, jumping onto every step in the way, up to the perch and the walkway;
  - on the walkway, wait at the edge of the gap nearest the boss, out of the gap (the walkway is
    the cover); when the boss is about to pass under the gap, step into it and steer onto its head;
  - from the floor (a miss), back to the launch pad at the perch's foot, or to the stairs at the
    right end when the boss stands between;
  - once the boss is dead, run right to the door.
A fight is won when the player reaches the door. Its time is added to the time the level's
replay takes to reach that checkpoint (the approach, content/replays/NAME.replay played with a
trace), and the total is set against the level timer (content/remote-config.json "timer").
Exit status 0 when every fight of every seed is won with at least MARGIN seconds to spare.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
# The levels whose arena is tools/boss_arena.py's (C09, the first boss's, has its own ledges).
BOSS_LEVELS = ["R09", "S09", "N09", "D09", "T09", "H09", "B09"]
BOSS_HEIGHTS = {"boss": 1.23, "bossKingKong": 1.54, "bossScorpion": 0.95, "Dragon": 1.23}  # their colliders' tops
BOSS_CLASSES = tuple(BOSS_HEIGHTS)
MARGIN = 60.0        # seconds a won fight must leave on the timer
FIGHT_LIMIT = 150.0  # seconds of fighting before the fighter gives up
TILE = 32
UNIT = 100.0         # map pixels per world unit


class Map:
    """The solid cells of a level map and where its objects stand, in world units."""

    def __init__(self, path):
        m = json.load(open(path))
        props = {p["name"]: p["value"] for p in m.get("properties", [])}
        self.ox, self.oy = props["originX"], props["originY"]
        self.w, self.h = m["width"], m["height"]
        self.solid = set()
        self.objects = []
        for layer in m["layers"]:
            if layer["type"] == "tilelayer" and layer["name"] in ("ground", "walls"):
                data = layer["data"]
                data = json.loads(data) if isinstance(data, str) else data
                for i, t in enumerate(data):
                    if t:
                        self.solid.add((i % self.w, i // self.w))
            elif layer["type"] == "objectgroup":
                for o in layer["objects"]:
                    self.objects.append((o.get("type") or o.get("class"), self.x_of(o["x"]), self.y_of(o["y"])))

    def x_of(self, px):
        return (px - self.ox) / UNIT

    def y_of(self, py):
        return (self.oy - py) / UNIT

    def col(self, x):
        return int((x * UNIT + self.ox) // TILE)

    def row(self, y):
        return int((self.oy - y * UNIT) // TILE)

    def top_y(self, row):
        return self.y_of(row * TILE)

    def surface(self, x, y):
        """The world y of the first ground top at or below the feet at (x, y), or None."""
        c = self.col(x)
        for r in range(max(0, self.row(y + 0.05)), self.h):
            if (c, r) in self.solid:
                return self.top_y(r)
        return None

    def first(self, cls):
        return [o for o in self.objects if o[0] == cls]


class Console:
    def __init__(self, binary, seed):
        self.dir = tempfile.mkdtemp(prefix="boss-fight-")
        self.p = subprocess.Popen([binary, "--headless", "--data-dir", os.path.join(self.dir, "data"), "--seed",
                                   str(seed), "--script", "-"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.frame = 0

    def cmd(self, line):
        self.p.stdin.write(line + "\n")
        self.p.stdin.flush()
        return self.p.stdout.readline().strip()

    def val(self, line):
        out = self.cmd(line)
        if not out.startswith("ok"):
            return None
        try:
            return json.loads(out[3:])
        except ValueError:
            return out[3:]

    def frames(self, n):
        self.cmd("frames %d" % n)
        self.frame += n

    def close(self):
        try:
            self.cmd("quit")
            self.p.stdin.close()
        except OSError:
            pass
        self.p.wait()


class Fighter:
    """The fixed strategy, one decision every two frames."""

    def __init__(self, con, level_map, boss_name, boss_cls, kind):
        self.c, self.m, self.boss_name, self.boss_cls = con, level_map, boss_name, boss_cls
        self.held = None
        self.jumps = 0
        self.last_boss_x = None
        pad = level_map.first("trampomline")
        self.pad_x = pad[-1][1] if pad else None
        self.perch_y = None
        self.log = []
        self.quiet = 0
        self.double = False
        self.trail = []
        self.boss_top = BOSS_HEIGHTS[kind]

    def hold(self, d):
        if d == self.held:
            return
        if self.held:
            self.c.cmd("release " + self.held)
        if d:
            self.c.cmd("hold " + d)
        self.held = d

    def jump(self):
        self.c.cmd("hold jump")
        self.c.frames(1)
        self.c.cmd("release jump")
        self.jumps += 1

    def go(self, x, tx, slack=0.06):
        self.hold(None if abs(tx - x) < slack else ("right" if tx > x else "left"))

    def climb(self, p, grounded):
        """A jump onto the step ahead in the direction held (a double jump for a high one)."""
        if not self.held:
            return
        ahead = p["x"] + (0.25 if self.held == "right" else -0.25)
        here, there = self.m.surface(p["x"], p["y"]), self.m.surface(ahead, p["y"] + 1.3)
        if grounded and here is not None and there is not None and there > here + 0.1:
            self.jumps = 0
            self.jump()
        elif not grounded and self.jumps == 1 and p["vy"] < 0.5 and there is not None and here is not None \
                and there > p["y"] - 0.4:
            self.jump()

    def air(self, p):
        """The second press of a double jump, at the top of the first."""
        if self.double and self.jumps == 1 and p["vy"] < 0.5:
            self.jump()
            self.double = False

    def hop_gap(self, p):
        """On the walkway, a jump over a gap in the way."""
        if not self.held:
            return
        step = 0.1 if self.held == "right" else -0.1
        r = self.m.row(p["y"] - 0.2)
        if (self.m.col(p["x"] + step), r) in self.m.solid:
            return  # not yet at the edge
        width = 0
        while width < 30 and (self.m.col(p["x"] + step * (1 + width)), r) not in self.m.solid:
            width += 1
        self.jump()
        self.double = width * 0.1 > 1.0  # wider than a single jump clears

    def gaps(self, y):
        """The walkway's gaps at the height y: (left x, right x) of each run of open columns with
        ground level with y on both sides, near the boss's arena."""
        r = self.m.row(y - 0.2)  # the row under the feet
        out, start = [], None
        lo, hi = self.arena
        for c in range(self.m.col(lo), self.m.col(hi) + 1):
            open_ = (c, r) not in self.m.solid
            if open_ and start is None and (c - 1, r) in self.m.solid:
                start = c
            elif not open_ and start is not None:
                out.append((self.m.x_of(start * TILE), self.m.x_of(c * TILE)))
                start = None
        return out

    def step(self):
        c = self.c
        p = c.val("player")
        b = c.val("find " + self.boss_name)
        alive = b is not None and c.val("get %s.isdie" % self.boss_cls) is False
        grounded = abs(p["vy"]) < 0.01
        if grounded:
            self.jumps = 0
        if not alive:
            self.hold("right")
            self.climb(p, grounded)
            return
        self.log.append((self.c.frame, round(p["x"], 2), round(p["y"], 2), round(b["x"], 2), self.held))
        # Held against something for half a second: a jump frees it.
        self.trail = (self.trail + [p["x"]])[-15:]
        if self.held and grounded and len(self.trail) == 15 and abs(self.trail[-1] - self.trail[0]) < 0.02:
            self.trail = []
            self.jump()
            return
        bvx = 0 if self.last_boss_x is None else (b["x"] - self.last_boss_x) * 30  # two frames a step
        self.last_boss_x = b["x"]
        high = self.perch_y is not None and p["y"] > self.perch_y - 0.1
        if not high and p["x"] < self.arena[0] + 0.5:
            # The way in: right, up the stairs, to the perch.
            self.hold("right")
            self.climb(p, grounded)
            if grounded and p["x"] > self.arena[0]:
                self.perch_y = p["y"]
            return
        top = b["y"] + self.boss_top
        if not grounded and p["y"] > top and abs(p["x"] - b["x"]) < 1.0:
            self.go(p["x"], b["x"] + bvx * 0.05, 0.03)  # coming down: onto the middle of its head
            return
        if high or self.double:
            if not grounded:
                self.air(p)
                return
            gaps = [g for g in self.gaps(p["y"]) if g[0] > self.arena[0] + 0.1]
            if not gaps:
                return
            if self.c.val("get %s.state" % self.boss_cls) == "fire":
                self.quiet = self.c.frame + 80  # a throw or a shot may still be on its way
            future = b["x"] + bvx * 0.25  # where it will be when the player comes down
            g = min(gaps, key=lambda g: abs((g[0] + g[1]) / 2 - future))
            centre = (g[0] + g[1]) / 2
            side = -1 if p["x"] < centre else 1
            edge = g[0] - 0.12 if side < 0 else g[1] + 0.12
            reach = 0.45 + (g[1] - g[0]) / 2 - 0.15  # the boss's head under the gap
            if self.c.frame < self.quiet:
                # Under cover: back from the gap's edge onto the walkway.
                self.go(p["x"], edge + side * 0.35)
            elif abs(p["x"] - edge) < 0.3 and 0 < (future - p["x"]) * -side < 0.5 and abs(future - centre) < reach:
                self.hold("right" if side < 0 else "left")  # into the gap, onto its head
            else:
                self.go(p["x"], edge)
                self.hop_gap(p)
            return
        # On the floor: back up by the launch pad, or by the stairs when the boss is in the way.
        if self.pad_x is not None and (b["x"] > p["x"] or p["x"] < self.pad_x + 0.5):
            if not grounded and p["vy"] > 1:
                self.hold("left")  # thrown up: onto the perch
            else:
                self.go(p["x"], self.pad_x, 0.04)
                self.climb(p, grounded)
        else:
            self.hold("right")
            self.climb(p, grounded)


def arena_checkpoint(level_map):
    """The checkpoint before the arena's stairs (the last one left of the launch pad by more than
    the perch): (class, x, y)."""
    pad = level_map.first("trampomline")[-1][1]
    return max((o for o in level_map.first("checkPoint") if o[1] < pad - 2), key=lambda o: o[1])


def approach_seconds(binary, name, checkpoint_x):
    """How long the level's replay takes to reach x = checkpoint_x (None without a replay)."""
    replay = os.path.join(ROOT, "content", "replays", name + ".replay")
    if not os.path.exists(replay):
        return None
    work = tempfile.mkdtemp(prefix="boss-approach-")
    trace = os.path.join(work, "trace.txt")
    subprocess.run([binary, "--headless", "--data-dir", os.path.join(work, "data"), "--replay", replay,
                    "--replay-trace", trace], capture_output=True, timeout=300)
    with open(trace) as f:
        for line in f:
            if line.startswith("#"):
                continue
            frame, x = line.split()[:2]
            if float(x) >= checkpoint_x:
                return int(frame) / 60.0
    return None


def fight(binary, name, seed, verbose=False):
    level_map = Map(os.path.join(ROOT, "content", "levels", name + ".tmj"))
    order = json.load(open(os.path.join(ROOT, "content", "remote-config.json")))["map_load_oder"].split("_")
    number = order.index(name) + 1
    boss = [o for o in level_map.objects if o[0] in BOSS_CLASSES][0]
    doors = [o for o in level_map.objects if o[0] == "door"]
    start = arena_checkpoint(level_map)[1:]
    c = Console(binary, seed)
    try:
        c.cmd("until scene 1 10")
        c.frames(1)
        c.cmd("setpref lU int %d" % number)
        c.cmd("call gameControll.selectLevel1 %d" % number)
        c.frames(2)
        c.cmd("set player.checkPoint [%f,%f,0]" % (start[0], start[1] + 0.2))
        c.cmd("call player.playerDie")
        for _ in range(300):
            c.frames(2)
            p = c.val("player")
            if p and not p["dead"] and abs(p["x"] - start[0]) < 0.5:
                break
        c.cmd("set gameControll.countHeart 3")
        c.cmd("call gameControll.updateHeart")
        c.frame = 0
        dragon = boss[0] == "Dragon"
        f = Fighter(c, level_map, "boss/dragon" if dragon else "boss/boss", "Dragon" if dragon else "boss", boss[0])
        f.arena = (level_map.first("trampomline")[-1][1] - 0.5, max(d[1] for d in doors))
        deaths, was_dead = 0, False
        while c.frame < FIGHT_LIMIT * 60:
            if c.val("get player.isFinished"):
                return {"result": "won", "seconds": c.frame / 60.0, "deaths": deaths}
            if c.val("active panelEndGame"):
                return {"result": "lost", "seconds": c.frame / 60.0, "deaths": deaths}
            p = c.val("player")
            if p is None:
                return {"result": "no player", "seconds": c.frame / 60.0, "deaths": deaths}
            if p["dead"]:
                if not was_dead:
                    deaths += 1
                    if verbose:
                        print("  %s seed %d: a heart lost at %.1f s; the player, the boss (frame, x, y, boss x, held): %s"
                              % (name, seed, c.frame / 60, f.log[-4:]))
                was_dead = True
                f.hold(None)
                c.frames(10)
                continue
            was_dead = False
            f.step()
            c.frames(2)
        return {"result": "timeout", "seconds": c.frame / 60.0, "deaths": deaths}
    finally:
        c.close()


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("levels", nargs="*", default=BOSS_LEVELS)
    ap.add_argument("--binary", default=os.path.join(ROOT, "build", "pocketleap"))
    ap.add_argument("--seeds", default="1,2,3")
    ap.add_argument("--verbose", action="store_true")
    args = ap.parse_args()
    timer = json.load(open(os.path.join(ROOT, "content", "remote-config.json")))["timer"]
    ok = True
    for name in args.levels:
        start = arena_checkpoint(Map(os.path.join(ROOT, "content", "levels", name + ".tmj")))
        approach = approach_seconds(args.binary, name, start[1]) or 0.0
        for seed in [int(s) for s in args.seeds.split(",")]:
            r = fight(args.binary, name, seed, args.verbose)
            total = approach + r["seconds"]
            won = r["result"] == "won" and timer - total >= MARGIN
            ok &= won
            print("%s seed %d: %s, fight %.1f s, %d heart(s) lost; approach %.1f s, total %.1f of %d s, %.1f s to spare"
                  % (name, seed, r["result"], r["seconds"], r["deaths"], approach, total, timer, timer - total))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
