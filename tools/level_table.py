#!/usr/bin/env python3
"""Writes docs/levels.md: one table of the shipped levels with each level's idea, the kinds,
traps, pickups, boxes and platforms it holds, and its par time, then the par time per theme.

    python3 tools/level_table.py [--binary build/pocketleap | --no-play] [--out docs/levels.md] [--check]

Where the columns come from:
  idea   the map's custom property "idea" when it has one, else the comment that introduces the
         level in the generator (a line "# C03 ..." in tools/make_levels.py or tools/levels/*.py,
         "# Day 3, ..." in tools/make_day_levels.py, with the comment lines after it);
  kinds  the object classes the map places, without the ones every level has (start, door,
         checkpoints, fruit, coins, the backdrop) and invisible helpers (turn markers, sensors),
         plus the ice, sand and moss zones of its tile layers;
  height the span of the ground's height along the level, in tiles above the floor at the start
         (the ground standing up from the floor in each column, pits left out; ledges not counted);
  routes the optional routes and caches of the level's terrain (tools/terrain.py);
  par    the length of its winning replay in content/replays: the replay is played back headless
         (--binary, by default build/pocketleap when it is built) and its result's seconds are
         used; with --no-play (or no binary) the time its header records ("(12.35 s"), else its
         last input's frame (shown as ">= N").
Run it again whenever a level or a replay changes; --check fails when docs/levels.md is stale.
The file's part from the heading "## Making and editing a level in Tiled" on is written by hand
and kept as it is.
"""
import argparse
import glob
import json
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LEVELS = os.path.join(ROOT, "content", "levels")
REPLAYS = os.path.join(ROOT, "content", "replays")
THEMES = {"C": "meadow", "R": "rocky hills", "S": "snow", "N": "night forest", "D": "desert", "T": "temple",
          "H": "lava caves", "B": "candy land"}
# Objects every level has, and helpers nothing shows.
COMMON = {"playerStart", "door", "checkPoint", "fruit", "coin", "backGroundMove", "blueBirdTurnLeft",
          "blueBirdTurnRight", "rinoextra", "raycastBoss", "raycastDragon", "hP"}
ZONES = {"ice": "ice", "sand": "sand", "moss": "moss"}


def sheet_order(name):
    m = re.fullmatch(r"([A-Z])(\d\d)", name)
    if m and m.group(1) in THEMES:
        return (0, list(THEMES).index(m.group(1)), int(m.group(2)), name)
    m = re.fullmatch(r"day_(\d+)", name)
    if m:
        return (1, 0, int(m.group(1)), name)
    return (2, 0, 0, name)


def generator_ideas():
    """Level name -> the comment that introduces it in the level generators."""
    ideas = {}
    files = [os.path.join(ROOT, "tools", "make_levels.py"), os.path.join(ROOT, "tools", "make_day_levels.py")]
    files += sorted(glob.glob(os.path.join(ROOT, "tools", "levels", "*.py")))
    for path in files:
        if not os.path.exists(path):
            continue
        lines = open(path, encoding="utf-8").read().splitlines()
        i = 0
        while i < len(lines):
            m = re.match(r"#\s+([A-Z]\d\d)\b[,:]?\s*(.*)", lines[i]) or None
            day = re.match(r"#\s+Day (\d+),\s*(.*)", lines[i])
            if m or day:
                name = m.group(1) if m else "day_" + day.group(1)
                text = [(m or day).group(2)]
                i += 1
                while i < len(lines) and lines[i].startswith("# ") and not re.match(r"#\s+([A-Z]\d\d\b|Day \d)", lines[i]):
                    text.append(lines[i][2:])
                    i += 1
                ideas.setdefault(name, " ".join(t.strip() for t in text).strip())
                continue
            i += 1
    return ideas


def map_kinds(map_json):
    counts = {}
    for layer in map_json.get("layers", []):
        if layer.get("type") == "tilelayer" and layer.get("name") in ZONES and any(layer.get("data", [])):
            counts[ZONES[layer["name"]]] = counts.get(ZONES[layer["name"]], 0) + 1
        for o in layer.get("objects", []) or []:
            cls = o.get("class") or o.get("type")
            if cls and cls not in COMMON:
                counts[cls] = counts.get(cls, 0) + 1
    return sorted(counts)


def map_height(map_json):
    """The lowest and highest ground along the level in tiles over the player start's floor: in
    each column the solid cells stacked from the floor row up (or the floor's drop below it)."""
    w, h = map_json.get("width", 0), map_json.get("height", 0)
    solid = [0] * (w * h)
    for layer in map_json.get("layers", []):
        props = {p.get("name"): p.get("value") for p in layer.get("properties", []) or []}
        if layer.get("type") == "tilelayer" and props.get("layer") in (16, 12) and not props.get("trigger"):
            for i, v in enumerate(layer.get("data", [])[: w * h]):
                if isinstance(v, int) and v:
                    solid[i] = 1
    start = door = None
    for layer in map_json.get("layers", []):
        for o in layer.get("objects", []) or []:
            cls = o.get("class") or o.get("type")
            if cls == "playerStart":
                start = o
            elif cls == "door":
                door = max(door or 0, int(o["x"] // 32))
    if not start or door is None:
        return ""
    col, floor = int(start["x"] // 32), int((start["y"] - 1) // 32) + 1
    heights = []
    for c in range(col, door + 1):
        if solid[floor * w + c]:
            r = floor
            while r > 0 and solid[(r - 1) * w + c]:
                r -= 1
            # A roof hanging from the top of the layout is a ceiling, not ground.
            if r > 0 and not any(solid[y * w + c] == 0 for y in range(r, floor)):
                heights.append(floor - r)
        else:
            r = floor
            while r + 1 < h and not solid[(r + 1) * w + c] and r - floor < 3:
                r += 1
            if r + 1 < h and solid[(r + 1) * w + c] and r - floor < 3:
                heights.append(floor - r - 1)
    return "%d to %d" % (min(heights), max(heights)) if heights else ""


def terrain_routes(name):
    """The optional routes and caches of the level's terrain pieces."""
    try:
        sys.path.insert(0, os.path.join(ROOT, "tools"))
        import make_levels
        import make_day_levels
    except Exception:
        return ""
    if re.fullmatch(r"day_\d+", name):
        pieces = make_day_levels.day_pieces(name)
    elif re.fullmatch(r"[A-Z]\d\d", name) and name[0] in make_levels.TERRAIN:
        pieces = make_levels.terrain_pieces(name)
    else:
        return ""
    # A piece a long level takes twice is named once.
    names = list(dict.fromkeys(p.__name__ for p in pieces))
    return "; ".join("%s (%s)" % make_levels.ROUTES[n] for n in names)


def map_idea(map_json):
    for p in map_json.get("properties", []) or []:
        if p.get("name") == "idea" and isinstance(p.get("value"), str):
            return p["value"]
    return None


def replay_par(name, binary):
    path = os.path.join(REPLAYS, name + ".replay")
    if not os.path.exists(path):
        return None
    text = open(path, encoding="utf-8").read()
    if binary:
        with tempfile.TemporaryDirectory(prefix="pl-par-") as data:
            r = subprocess.run([binary, "--headless", "--data-dir", data, "--replay", path], stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True, timeout=900)
        for line in reversed(r.stdout.splitlines()):
            try:
                result = json.loads(line)
            except ValueError:
                continue
            if isinstance(result, dict) and result.get("result") == "won":
                return "%.1f" % float(result["seconds"])
        return "not won"
    m = re.search(r"\(([\d.]+) s\b", text.split("\n", 1)[0])
    if m:
        return "%.1f" % float(m.group(1))
    frames = [int(f) for f in re.findall(r"^frame (\d+)", text, re.M)]
    return ">= %.1f" % (max(frames) / 60.0) if frames else None


def cell(text):
    return (text or "").replace("|", "\\|").replace("\n", " ")


def build(binary):
    ideas = generator_ideas()
    names = sorted((f[:-4] for f in os.listdir(LEVELS) if f.endswith(".tmj")), key=sheet_order)
    rows, per_theme = [], {}
    for name in names:
        m = json.load(open(os.path.join(LEVELS, name + ".tmj"), encoding="utf-8"))
        idea = map_idea(m) or ideas.get(name) or ("the fallback level, played when a level's map is missing or fails to load"
                                                  if name == "L00" else "")
        par = replay_par(name, binary)
        rows.append("| %s | %s | %s | %s | %s | %s |" % (name, cell(idea), cell(", ".join(map_kinds(m))), map_height(m),
                                                      cell(terrain_routes(name)), par or "no replay"))
        if name[0] in THEMES and re.fullmatch(r"[A-Z]\d\d", name) and par and re.fullmatch(r"[\d.]+", par):
            t = per_theme.setdefault(name[0], [0, 0.0])
            t[0] += 1
            t[1] += float(par)
    out = ["# Levels", "",
           "Written by `python3 tools/level_table.py` from the maps in content/levels, the generators' comments",
           "and the replays in content/replays; run it again after a level or a replay changes (its `--check`",
           "says whether this file is current). Par is the length of the level's winning replay in seconds of",
           "game time. The contact sheet of all maps: `python3 tools/contact_sheet.py --out levels.png`.", "",
           "Height is the span of the ground along the level in tiles over the floor at the start; routes",
           "and secrets are the optional paths of its terrain, each with its cache. How `--check-levels`",
           "judges the jumps of the main route: see the end of this file.", "",
           "| Level | Idea | Kinds, traps and zones | Height (tiles) | Routes and secrets | Par (s) |",
           "|---|---|---|---|---|---|"] + rows
    if per_theme:
        out += ["", "## Par per theme", "", "| Theme | Levels with a replay | Total par (s) | Mean par (s) |", "|---|---|---|---|"]
        for letter, (n, total) in per_theme.items():
            out.append("| %s %s | %d | %.1f | %.1f |" % (letter, THEMES[letter], n, total, total / n))
    out += ["", CHECKS]
    return "\n".join(out) + "\n"


CHECKS = """## How the level check judges jumps

`pocketleap --check-levels` walks each level's main route: from the player start to the door, as a
player holding right meets it. Column by column over the map's ground and walls it steps up where the
next column rises, drops where it falls to ground, and jumps where it falls into a pit (a column whose
ground carries the pit-bottom spikes). Each step and pit is a required jump, flown physics step by
physics step with the player's own numbers: run speed and jump speed from the player template, the
world's gravity times the body's gravity scale, the body's size from its collider, the physics step;
a ceiling the head meets stops the rise. It reports:

- a pit a single jump does not clear with a quarter of a tile to spare (the body's front past the far
  edge as it comes down to the landing's height) and a double jump (second press at the top of the
  first) does not clear either;
- a pit that needs the double jump where a pit of the same width in the same level is a single jump:
  the width is how the player tells them apart (with today's numbers a single jump clears two tiles,
  a double jump three to four);
- a required jump that passes under a ledge low enough to cut the double jump it needs, or to stop a
  single jump short;
- a step the feet cannot get over (a one-tile step is a single jump, two and three tiles a double);
- a launch pad in the run-up of a pit that does not throw a running player a quarter of a tile past
  its far edge (the pad's own speed, less what the pad takes on the step it throws);
- a moss patch longer than three tiles, and a required jump taking off from moss.

Pits with a riding platform, a launch arrow or a side-wind fan are crossed with their help and are
not judged as jumps.

The caches of the terrain pieces (the hearts, crates, coin boxes and fruit a piece draws off the
floor) are objects named "cache" in the maps; a level maker who hides another one names it so too.
The check reports a cache no player can reach, with its level, x and y: from every standing place (a
tile of ground or ledge with open air over it, but not the top of a roof, solid two or more tiles
deep over open air, which nothing says a player gets onto) it flies a double jump (second press at
the top of the first) from the end of that top nearest the cache, steering toward it at the run
speed from the take-off or only from the second press; a ceiling stops the head and a wall the
drift. The cache is in reach when the body gets a quarter of a tile into its collider box (from the
fruit, heart or crate template), both up and across: a crate is met from below by the head or from
above by the feet, which is how it breaks. With today's numbers the double jump lifts the head about
4.75 tiles over the feet, so a fruit or heart five cells over the floor is in reach and one six
cells up is not; so is a crate hanging in the fifth cell, not in the sixth."""


# The heading from which docs/levels.md is written by hand (the level maker's walk-through).
KEPT = "## Making and editing a level in Tiled"


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--binary", help="play each replay back with this pocketleap for its length")
    ap.add_argument("--no-play", action="store_true", help="read the replays' headers instead of playing them")
    ap.add_argument("--out", default=os.path.join(ROOT, "docs", "levels.md"))
    ap.add_argument("--check", action="store_true", help="only compare with --out; exit 1 when it differs")
    a = ap.parse_args()
    binary = a.binary
    if not binary and not a.no_play and os.path.exists(os.path.join(ROOT, "build", "pocketleap")):
        binary = os.path.join(ROOT, "build", "pocketleap")
    text = build(None if a.no_play else binary)
    # The hand-written walk-through after the tables is kept as it is.
    current = open(a.out, encoding="utf-8").read() if os.path.exists(a.out) else ""
    if KEPT in current:
        text += "\n" + current[current.index(KEPT):]
    if a.check:
        current = open(a.out, encoding="utf-8").read() if os.path.exists(a.out) else ""
        if current != text:
            sys.exit("level_table: %s is not current: run python3 tools/level_table.py" % a.out)
        print("level_table: %s is current" % a.out)
        return
    with open(a.out, "w", encoding="utf-8") as f:
        f.write(text)
    print("level_table: wrote %s (%d levels)" % (a.out, len(re.findall(r"^\| (?:[A-Z]\d\d|day_\d+|\w+) \| ", text.split("## Par")[0], re.M)) - 1))


if __name__ == "__main__":
    main()
