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
        rows.append("| %s | %s | %s | %s |" % (name, cell(idea), cell(", ".join(map_kinds(m))), par or "no replay"))
        if name[0] in THEMES and re.fullmatch(r"[A-Z]\d\d", name) and par and re.fullmatch(r"[\d.]+", par):
            t = per_theme.setdefault(name[0], [0, 0.0])
            t[0] += 1
            t[1] += float(par)
    out = ["# Levels", "",
           "Written by `python3 tools/level_table.py` from the maps in content/levels, the generators' comments",
           "and the replays in content/replays; run it again after a level or a replay changes (its `--check`",
           "says whether this file is current). Par is the length of the level's winning replay in seconds of",
           "game time. The contact sheet of all maps: `python3 tools/contact_sheet.py --out levels.png`.", "",
           "| Level | Idea | Kinds, traps and zones | Par (s) |", "|---|---|---|---|"] + rows
    if per_theme:
        out += ["", "## Par per theme", "", "| Theme | Levels with a replay | Total par (s) | Mean par (s) |", "|---|---|---|---|"]
        for letter, (n, total) in per_theme.items():
            out.append("| %s %s | %d | %.1f | %.1f |" % (letter, THEMES[letter], n, total, total / n))
    return "\n".join(out) + "\n"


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
