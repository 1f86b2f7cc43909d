#!/usr/bin/env python3
"""Writes the level maps content/levels/*.tmj (Tiled JSON maps) from the ASCII layouts below.

Run from anywhere:  python3 tools/make_levels.py
The .tmj files open in the Tiled editor; edit the layouts here and run again, or edit a map in
Tiled and stop generating that one. Every level has a winning replay in content/replays: after
changing a map, re-record it with  python3 tools/make_replays.py NAME  (see docs/automation.md).

Legend (one character per 32 px tile, rows from the top; a layout is 12 rows, the last two the floor):
  #  ground          (tile layer "ground": tag "boderDown", physics layer 16)
  =  platform        (same layer as the ground)
  W  wall            (tile layer "walls": tag "sol", physics layer 12)
  s  sand zone       (hidden trigger layer "sand": tag "sand " - with the trailing space)
  m  moss zone       (hidden trigger layer "moss": tag "moss")
  i  ice zone        (hidden trigger layer "ice": tag "ice")
  @  player start    (point object of class "playerStart")
  D  door, C checkpoint, o fruit, $ coin   (objects of layer "objects")
  B  item crate (box1), Q coin box (newBox): hanging in their cell, broken by a head-butt from below
  a..j  fruit in the optional object groups "object01" .. "object10"
  M P R S H N T L Y U E Z  enemies (the table ENEMIES below: mushroom, angry pig, rock, slime,
                 radish, snail, turtle, plant, bunny, trunk, bee, duck), objects of the object layer
                 "enemies"
  -  an enemy's patrol: the '-' cells right before (left of) its letter
Zones and objects sit in the air cell above the ground they belong to; the ground tile under a
zone is drawn as sand, moss or ice.

Enemies. A letter is where the enemy starts; the '-' cells to its left are how far it walks
("----M": a mushroom walking the five cells, starting at the right end and setting off left,
facing its way). What the extent becomes depends on the kind (ENEMIES):
  - "waypoints": a polyline of two points, the right end then the left end, in the enemy's
    "position" field (and in the fields the kind hands on, e.g. the rock's split children);
  - "markers": hidden edge markers (tile layer "turns": tag "borderDownFake", physics layer 0)
    in the cells just beyond both ends, where the kind turns round (a wall turns it too);
  - None: the enemy stands where its letter is.
A walking kind stands on the ground below its letter, its origin `feet` units below the ground
line (its colliders' bottom is that far above the origin); a hovering kind fills its letter's
cell. The checker refuses a walking enemy whose extent leaves the ground, and any enemy whose
extent comes within ROOM columns of the start, the door, a checkpoint, or a jump of the floor
route (a pit or a wall standing on the floor, before or after it), so a jump never has an enemy
in its run-up or its landing.
To add a kind: a template content/templates/<class>.json, then a row in ENEMIES with a letter not
used above, its class, how it patrols, `feet`, whether it hovers, and the fields it reads.

Everything else a level holds (traps, pickups, flyers, chargers with their sensors, riding
platforms, clouds) is placed by cell in EXTRAS: one Extra per object, with its class, layout
column and row, object layer, where in the cell its point sits, its fields, a waypoint polyline
starting at its point, references to other extras and cells for hidden turn markers. WIDER puts
stretches of open ground (built by section()) into a layout before a given column, to make room
for them; the EXTRAS columns count in the widened layout.

Ground with height comes from tools/terrain.py: terrain stretches drawn by column heights (steps,
plateaus, dells, roofs, islands), each theme with its own pieces, each piece with an optional route
and a cache; course() puts a level's first pieces before its closing stretch (a boss level's before
the checkpoint leading into the arena) and the pieces added as the campaign grows before its
checkpoints in turn, the meadow's go before their doors, and every course level opens with a start
of its own (opening()). `pocketleap --check-levels` flies the required jumps.

The longer levels (R.., S..) are laid out by course(): a list of stretches from left to right,
each a section() with the rows it draws and a function that places its extras by the stretch's
first column (so a stretch can be moved, copied or dropped without renumbering the rest); start(),
rest() (a checkpoint on open ground) and door() are the usual opening, breather and closing
stretches. Try a new level with  python3 tools/make_levels.py  (its checks run on every map),
look at it with  build/pocketleap --screenshot shot.png --level NAME, and record its replay with
python3 tools/make_replays.py --quick NAME.

What a player stands on is ground: the top block of every wall column ("W" with air above it) goes
into the ground layer, drawn as the same brick, so landing on a wall used as a step gives the jumps
back ("sol" walls rightly give none). And every jump of the floor route gets a safe run-up: the
checker refuses a layout in which fewer than RUN_UP plain ground columns (no sand or moss, no wall)
come before a pit or a wall standing on the floor, or in which a zone hangs over a pit.

Around each layout the generator adds what frames it on screen (the camera shows 16.4 x 9.2
units at 16:9 and starts at x = 0 at a fixed height):
  - a lead-in of LEAD columns on the left, ending in a closing wall, so the screen at x = 0 shows
    ground up to a wall at its left edge; the right end gets RIGHT_GAP ground columns and a
    closing wall too;
  - TOP sky rows above (the closing walls reach the top of the screen) and FILL ground rows below
    the floor; pits stay open down to spikes (tag "chain": deadly) on a ground bottom;
  - the map origin ("originX"/"originY"): x = 0 on the left side of the layout's second column
    (the player start is at x = 0.48), y = 0 2.02 units above the floor top, so the camera at its
    level-start height y = 0 shows the floor top 28% up the screen;
  - hidden camera markers (physics layer 8): "cameraLeft" (tag "borderDownFake") a little right
    of the start and "camera" (tag "sol") where the camera stops at the right end, both the full
    height of the map; "checkCamera" stops the camera with the right wall at the screen's edge;
  - the object layer "enemies" of role "countBot" (its layer property "role"): the enemy counter,
    whose children are the level's enemies (with their waypoint polylines, which are geometry only
    and not counted).
"""
import json
import re
import os
import sys

TILE = 32
UNIT = TILE / 100.0  # world units per tile
LEAD, LEFT_WALL = 33, 12        # columns left of the layout; the leftmost ones are wall
RIGHT_GAP, RIGHT_WALL = 8, 11   # ground columns after the layout (the door clear of the jump button), then wall
TOP, FILL = 11, 7               # sky rows above the layout, ground rows below it
FLOOR_TOP_PX = -202             # the floor top's world y in pixels: 28% up a screen centred on y = 0
HALF_VIEW = 8.2                 # half the camera's width at 16:9, in units
WALL_IN_VIEW = 0.52             # how much of the right wall shows when the camera stops
LEFT_MARKER_X = 1.5             # the left camera marker's x (units)

# Tile indices of the level tilesets (gid = index + 1).
T_TOP_LEFT, T_TOP, T_TOP_RIGHT, T_FILL, T_LEFT, T_RIGHT, T_BOTTOM, T_BLOCK = range(8)
T_BRICK, T_SPIKES, T_ICE, T_SAND, T_MOSS = 8, 10, 11, 12, 13
ZONE_TILE = {"s": T_SAND, "m": T_MOSS, "i": T_ICE}
TILE_LAYERS = [  # name, properties, visible
    ("ground", [("tag", "string", "boderDown"), ("layer", "int", 16), ("trigger", "bool", False)], True),
    ("walls", [("tag", "string", "sol"), ("layer", "int", 12), ("trigger", "bool", False)], True),
    ("sand", [("tag", "string", "sand "), ("layer", "int", 0), ("trigger", "bool", True)], False),
    ("moss", [("tag", "string", "moss"), ("layer", "int", 0), ("trigger", "bool", True)], False),
    ("ice", [("tag", "string", "ice"), ("layer", "int", 0), ("trigger", "bool", True)], False),
    ("cameraLeft", [("tag", "string", "borderDownFake"), ("layer", "int", 8), ("trigger", "bool", True)], False),
    ("camera", [("tag", "string", "sol"), ("layer", "int", 8), ("trigger", "bool", True)], False),
    ("turns", [("tag", "string", "borderDownFake"), ("layer", "int", 0), ("trigger", "bool", True)], False),
]
OBJECTS = {"@": "playerStart", "D": "door", "C": "checkPoint", "o": "fruit", "$": "coin", "B": "box1", "Q": "newBox"}
GROUPS = "abcdefghij"
SOLID = set("#=W")
MAX_RISE, MAX_GAP = 3, 3
RUN_UP = 3  # plain floor columns before every jump of the floor route


class Kind:
    """One enemy kind of the legend: its class (template and tag), how its '-' extent is used
    ("waypoints", "markers" or None), how far its origin sits below its feet (units), whether it
    hovers in its cell instead of standing on the ground, the waypoint fields it reads (each gets
    the same polyline), fixed field values (Tiled property type, value) and the two fields that
    take the world x of its extent's ends, left then right."""

    def __init__(self, cls, patrol, feet, hovers=False, waypoint_fields=("position",), fields=None, bounds=()):
        self.cls, self.patrol, self.feet, self.hovers = cls, patrol, feet, hovers
        self.waypoint_fields = waypoint_fields if patrol == "waypoints" else ()
        self.fields = fields or {}
        self.bounds = bounds  # fields given the world x of its extent's left and right cells


ENEMIES = {
    "M": Kind("mushroom", "waypoints", 0.11),
    "P": Kind("angrypig", "waypoints", 0.11),
    # A stomped rock splits into two smaller ones, and those once more: all walk the same stretch.
    "R": Kind("rock", "waypoints", 0.12, waypoint_fields=("position", "position1", "position2")),
    "S": Kind("slime", "waypoints", 0.13),
    "H": Kind("radish", "waypoints", 0.11, hovers=True),
    "N": Kind("snail", "markers", 0.12),
    "T": Kind("turtle", None, 0.12),
    # The plant stands and shoots the way it faces; the bunny hops between its markers. Both
    # stand with their colliders' bottom at (or just above) their origin.
    "L": Kind("plant", None, 0.0),
    "Y": Kind("bunny", "markers", 0.01),
    # The trunk walks to its ends (world x) and turns at its markers, shooting the player it sees.
    "U": Kind("trunk", "markers", 0.01, bounds=("vtLeft", "vtRight")),
    # The bee flies its stretch in its cell, dropping bombs on whoever passes below.
    "E": Kind("bee", "waypoints", 0.16, hovers=True),
    # The duck hops its stretch between its markers.
    "Z": Kind("duck", "markers", 0.01),
}
PATROL = "-"
ROOM = 3  # columns kept clear of enemies around the start, the door, checkpoints and floor jumps

LEVELS = {}

LEVELS["L00"] = """
..........................
..........................
..........................
..........................
..........................
..........................
..........................
..........................
.............o............
..@.......o.....o......D..
##########################
##########################
"""

# C00, first steps: running, jumping the pits, mushrooms walking their stretches, fruit above the path, a heart and a one-way floor.
LEVELS["C00"] = """
...........................................................
...........................................................
...........................................................
...........................................................
...........................................................
...........................................................
.....................aaa...................................
....................=====.........$........................
...........o.o...............bbb.====......................
..@.....................C...---M...o....----M...........D..
##############..###################################.#######
##############..###################################.#######
"""

# C01, fire and the launch pad: a fire tile, a launch pad before a gap, an energy offer and the ice-bullet bonus among mushrooms.
LEVELS["C01"] = """
...............................................................................
...............................................................................
...............................................................................
...............................................................................
...............................................................................
.......................................ccc.....................................
................................$.....=====....................................
..............................=====...........aaa..............................
.............bbb..................................ooo..........................
..@.........ssssss..-----M...........C......W............W.......----M......D..
######...#######################.###############...##########.#################
######...#######################.###############...##########.#################
"""

# C02, wind and arrows: a side-wind fan, a launch arrow over a gap, angry pigs, a crate, free bullets and a potion, a moss patch.
LEVELS["C02"] = """
....................................................................
....................................................................
....................................................................
....................................................................
....................................................................
.............................................$......................
......B..................aaa...............=====....................
........................=====.......................................
..........ooo...............W.........bbb.........ccc...............
..@.............----M.......W......C.mmm...............dd.----P...D.
##########...###################...#################...#############
##########...###################...#################...#############
"""

# In the next level the plant stands left of the platform over it: under it, its body would be
# wedged into the gap.

# C03, saws and bricks: a saw in its slot and one in a pit, bricks to break, a plant shooting down the path, rolling rocks on ice.
LEVELS["C03"] = """
..................................................................................
..................................................................................
..................................................................................
..................................................................................
..................................................................................
..................................................................................
.............................$....................................................
...........................=====.................ddd..............................
..............aaa...............................=====.............................
..@...----M..iiiiiiiii.........C.........----PL...............----R.......W.....D.
######################...##########...#################...########################
######################...##########...#################...########################
"""

# C04, heads and clouds: a spike head, a drifting cloud, a grey platform over a pit, a chicken, slimes and a coin box.
LEVELS["C04"] = """
.................................................................................
.................................................................................
.................................................................................
.................................................................................
.................................................................................
........................................................eee......................
.................................ccc...Q...............=====.....................
................................=====............................................
...........bbb.............................W...............WW.......$............
..@.......ssss...----R...----M.....C......WW......mmm.....WWW.....ooo.----S...D..
#####...#######################################...##############...##############
#####...#######################################...##############...##############
"""

# C05, swings and rides: a swinging chain, a falling fan platform, breakable blocks, a brown plank under its rider, a blue bird, a bunny.
LEVELS["C05"] = """
.............................................................................................
.............................................................................................
.............................................................................................
.............................................................................................
.............................................................................................
.............................................................................................
..................................fff.......B.............$..................................
.................................=====.................=====.................................
.....................aaa.....................................................................
..@.......----S.....iiiiiii......C......T..---Y..ooo......sssss...........W.....-----P.....D.
#####..######################...##################...#############...########################
#####..######################...##################...#############...########################
"""

# C06, stone heads and chargers: a stone head, a gaw with its sensor, a bat under a ledge, a trunk, snails and rocks.
LEVELS["C06"] = """
..................................................................................................
..................................................................................................
..................................................................................................
..................................................................................................
..................................................................................................
.....................................$.........................ggg................................
...............Q...................=====......................=====...............................
...................................................bbb............................................
.....................ccc.................................W........................................
..@...-----N......mmm............C............T..----U...W..iiiii.......----R..---M.........W..D..
##########################...#########..##########################..###################..#########
##########################...#########..##########################..###################..#########
"""

# C07, ghosts and a chameleon: a spiked ball, a ghost on its line, a chameleon striking from its run, radishes and snails.
LEVELS["C07"] = """
.....................................................................................................
.....................................................................................................
.....................................................................................................
.....................................................................................................
.....................................................................................................
............................................................hhh......................................
.....................$.....................................=====.....................................
...................=====..............................W..................$...........................
..........aaa................----H....................W.........................eee..................
..@...sssss.............C...................----N.....W.......ooo---P...iiiiii.......----S.......W.D.
##############...#####################...##################..##################...###################
##############...#####################...##################..##################...###################
"""

# C08, the rino and the skull: a rino charging down its run, a skull in its cage, a bee, crates and radishes.
LEVELS["C08"] = """
..................................................................................................................
..................................................................................................................
..................................................................................................................
..................................................................................................................
..................................................................................................................
.................iii...................................-----E.....................................................
................=====...............................$................................B............................
...................................................===..................jjj.......................................
..........bbb......................----H......C...................W......................W........................
..@..mmm..................ooo.T........................-----P.....W.........-----R.......W.........-----N....W..D.
##############..#####...#######################...####################...####################...##################
##############..#####...#######################...####################...####################...##################
"""

# C09, the first boss: the traps met again closer together, then the thrower's arena, won at the door its death opens.
LEVELS["C09"] = """
........................................................................................................................................................
........................................................................................................................................................
........................................................................................................................................................
........................................................................................................................................................
.................................................................................................................................====...====...====.....
..........................................$................................................................fff..........................................
........................................=====.............................................................=====......Q..................................
............................ccc........................................W......................................................W.==......................
...........aaa.............=====..........C...................----H....W...........................$.........ooo..............W.........................
..@....iiiiiii........---M........sssss...........T....----S..----Z....W...-----P..----R.-----N.......mmm.................W...W........................D
##############...##############...##########...###################################################...##########...######################################
##############...##############...##########...###################################################...##########...######################################
"""



class Extra:
    """An object placed by its layout cell instead of a letter: its class, the layout column and
    row, the object layer it goes in, and where in the cell its point sits: "ground" (on the
    ground line under the cell, `up` pixels above it) or "cell" (the cell's centre, `up` pixels
    above it), `dx` pixels to the right. `props` are its fields (Tiled types from the Python
    values; world x of a layout column through wx()); `path` is a waypoint polyline in tiles from
    its point (the first point the point itself), handed to the fields `path_fields`; `refs` name
    other extras of the level (by their `key`) for object fields; `marks` are layout cells that
    get hidden turn markers (tag "borderDownFake")."""

    def __init__(self, cls, col, row, layer="traps", at="ground", up=0, dx=0, props=None, path=None,
                 path_fields=("position",), refs=None, key=None, rotation=0, marks=(), name="", hidden=False):
        self.cls, self.col, self.row, self.layer, self.at, self.up, self.dx = cls, col, row, layer, at, up, dx
        self.props, self.path, self.path_fields = props or {}, path, path_fields
        self.refs, self.key, self.rotation, self.marks = refs or {}, key, rotation, marks
        self.name, self.hidden = name, hidden  # object name; hidden: placed inactive

    def point(self):
        """The object's point in map pixels."""
        px = (LEAD + self.col) * TILE + TILE / 2 + self.dx
        base = (TOP + self.row + 1) * TILE if self.at == "ground" else (TOP + self.row) * TILE + TILE / 2
        return px, base - self.up


def wx(col):
    """World x of a layout column's centre: x = 0 is the left side of the layout's column 1."""
    return round((col - 1) * UNIT + UNIT / 2, 2)


def tiled_prop(name, value):
    if isinstance(value, bool):
        return prop(name, "bool", value)
    if isinstance(value, int):
        return prop(name, "int", value)
    if isinstance(value, float):
        return prop(name, "float", value)
    return prop(name, "string", value)


def row_of(cls, cols, row, **kw):
    """One extra of the class in each of the columns."""
    return [Extra(cls, c, row, **kw) for c in cols]


def section(width, pits=(), rows=None):
    """A stretch of layout `width` columns wide: open air over the floor, with pits at the given
    columns (counted from the stretch's left) and `rows` ({row: text}) drawn over it from its
    left."""
    out = []
    for y in range(12):
        r = ["."] * width if y < 10 else ["." if x in pits else "#" for x in range(width)]
        for x, ch in enumerate((rows or {}).get(y, "")):
            if ch != " ":
                r[x] = ch
        out.append("".join(r))
    return out


def insert_columns(text, col, stretch):
    """The layout with the stretch's columns put in before column `col`."""
    rows, width, _ = grid_of(text)
    return "\n" + "\n".join(r[:col] + s + r[col:] for r, s in zip(rows, stretch)) + "\n"


def joined(*stretches):
    """Stretches laid side by side, left to right, as one."""
    return ["".join(rows) for rows in zip(*stretches)]


# The meadow's pieces, each with room to run before and after what it holds: open ground with
# fruit and coins over the path, a narrow and a wide pit (coins or fruit over them), a wall step
# and a two-step stair, a hanging crate and a coin box to head-butt, a one-way platform with fruit,
# and a mushroom walking its stretch.
def meadow_run(width=14):
    return section(width, rows={7: "     $$$", 8: "  ooo"})


def meadow_pit(wide=False):
    return section(13, pits=(6, 7, 8) if wide else (6, 7), rows={7: "      $$$"} if wide else {7: "      $$"})


def meadow_step(high=False):
    return section(13, rows={8: "       WW", 9: "      WWW"} if high else {7: "      $", 9: "      W"})


def meadow_box(box="B"):
    return section(14, rows={6: "       " + box, 8: "  oo"})


def meadow_ledge():
    return section(16, rows={6: "       ooo", 7: "      ====="})


def meadow_rest():
    return section(16, rows={9: "........C"})


def meadow_walker(kind="M"):
    return section(16, rows={8: "      oo", 9: "     ----" + kind})


# Stretches of open ground added near the end of the levels, each starting at the column it is
# put in. The meadow's levels (C00-C08) get their new thing again on open ground, then once more
# with a pit or a wall step, a checkpoint before the harder half, and fruit, coins and a box to
# head-butt along the way; the later the level, the wider its pits and the higher its steps.
WIDER = {"C00": (54, joined(meadow_run(), meadow_run(16), meadow_pit(), meadow_run(), meadow_step(),
                            meadow_box(), meadow_rest(), meadow_run(16), meadow_pit(), meadow_ledge(),
                            meadow_run(16), meadow_pit(), meadow_run(22))),
         "C01": (73, joined(meadow_run(), meadow_pit(), meadow_box("Q"), meadow_step(), meadow_rest(),
                            meadow_walker(), meadow_pit(), meadow_ledge(), meadow_pit(True), meadow_run(12))),
         "C02": (64, joined(meadow_run(), meadow_pit(), meadow_step(), meadow_box(), meadow_rest(),
                            meadow_walker("P"), meadow_pit(True), meadow_ledge(), meadow_step(),
                            meadow_pit(), meadow_run(12))),
         "C03": (77, joined(meadow_run(), meadow_pit(True), meadow_box("Q"), meadow_step(), meadow_rest(),
                            meadow_walker(), meadow_step(True), meadow_ledge(), meadow_pit(True), meadow_run(12))),
         "C04": (76, joined(section(18, pits=(10, 11, 12)), meadow_run(), meadow_pit(True), meadow_box(),
                            meadow_rest(), meadow_walker("S"), meadow_step(True), meadow_pit(True), meadow_run(12))),
         "C05": (88, joined(section(18, pits=(10, 11, 12)), meadow_run(), meadow_pit(True), meadow_box("Q"),
                            meadow_rest(), meadow_walker("S"), meadow_step(True), meadow_pit(True), meadow_run(12))),
         "C06": (84, joined(section(18, rows={5: "              ===="}), meadow_run(), meadow_pit(True),
                            meadow_box(), meadow_rest(), meadow_walker("R"), meadow_step(True), meadow_pit(True),
                            meadow_run(12))),
         "C07": (91, joined(section(20), meadow_run(), meadow_pit(True), meadow_box("Q"), meadow_rest(),
                            meadow_walker("N"), meadow_step(True), meadow_pit(True), meadow_run(12))),
         "C08": (107, joined(section(22, rows={1: "             ========", 5: "             ========"}),
                             meadow_run(), meadow_pit(True), meadow_box(), meadow_rest(), meadow_walker("R"),
                             meadow_step(True), meadow_pit(True), meadow_run(12))),
         "C09": (119, section(22))}

# The layer mask of a charger's sensor: the player (11), walls (12) and ground (16) stop its sight.
SIGHT = (1 << 11) | (1 << 12) | (1 << 16)


def charger(cls, n, left, right, key):
    """A charging kind standing at the right end of its run (columns left..right of the layout,
    on the floor row), turn markers just beyond both ends, and its sensor at the left end looking
    right to it: a player walking into the run is seen and charged."""
    return [Extra(cls, right, 9, "enemies", up=-1, key=key, marks=((left - 1, 9), (right + 1, 9)),
                  props={"vtLeft": wx(left), "vtRight": wx(right)}),
            Extra("rinoextra", left, 9, "sensors", at="cell", refs={cls + "s": key},
                  props={"n": n, "vtRight": wx(right), "layer": SIGHT})]


# Traps, pickups, flyers and platforms placed by cell, per level (see Extra). Traps go in the
# layer "traps", pickups in "objects", riding platforms, clouds and the blue bird's turn markers in
# "platforms", sensors in "sensors", and flyers with the walkers in "enemies" (the enemy counter).
EXTRAS = {}

# Every level's far backdrop (added to each level's EXTRAS), drifting with the player's run:
# centred over the start's stretch, its foot at the floor.
BACKDROP_ROW = 2


def backdrop(letter="C"):
    """The moving far backdrop; each theme but the meadow draws its own (content/art/backdrops.txt)."""
    props = {} if letter == "C" else {"SpriteRenderer.sprite": "objects/backdrop_" + letter}
    return Extra("backGroundMove", 24, BACKDROP_ROW, "backdrop", at="cell", props=props)


# The first level: fruit to pick up on its platform (above the path) and on the ground, a heart,
# and a one-way floor to jump up through.
EXTRAS["C00"] = [
    Extra("fruist", 20, 6, "objects", at="cell"), Extra("fruist", 24, 6, "objects", at="cell"),
    Extra("fruist", 48, 9, "objects", at="cell"),
    Extra("addHeart", 51, 8, "objects", at="cell"),
    *row_of("solFake", (46, 47, 48), 7),
]
# The first traps: a fire tile on open ground and a launch pad before the wide gap; the ice bonus
# and an energy tank offer.
EXTRAS["C01"] = [
    Extra("fire", 28, 9, up=6, props={"time": 0.5}),
    Extra("trampomline", 46, 9, props={"forces": 13.0}),
    Extra("energy", 40, 7, "objects", at="cell"),
    Extra("iceBullectBonus", 71, 8, "objects", at="cell"),
    # Further on, a fire tile on open ground again, and a launch pad before the last wide pit.
    Extra("fire", 83, 9, up=6, props={"time": 0.5}),
    Extra("trampomline", 192, 9, props={"forces": 13.0}),
]
# A side-wind fan on open ground and a launch arrow over a gap; free bullets and a potion.
EXTRAS["C02"] = [
    Extra("blueFan", 22, 9, props={"n": True, "timeDelay": 6.0, "spawnTime": 1.0, "timeFanOn": 3.0}),
    Extra("arrow", 31, 8, at="cell", props={"forces": 11.0}),
    Extra("infiniteBullect", 48, 8, "objects", at="cell"),
    Extra("duoc", 60, 7, "objects", at="cell"),
    # Further on, a side-wind fan on open ground again, and a launch arrow before the wide pit.
    Extra("blueFan", 74, 9, props={"n": True, "timeDelay": 6.0, "spawnTime": 1.0, "timeFanOn": 3.0}),
    Extra("arrow", 155, 8, at="cell", props={"forces": 11.0}),
]
# Saws: one running to and fro in a slot of open ground, one rising and sinking in a pit; bricks
# over the coin platform.
EXTRAS["C03"] = [
    Extra("sawMove", 71, 9, path=[(0, 0), (-3, 0)], props={"speed": 1.2}),
    Extra("sawMove", 36, 9, at="cell", path=[(0, 0), (0, 4)], props={"speed": 1.2}),
    *row_of("newB", (28, 29, 30), 4, layer="objects", at="cell", up=20),
    # Further on, a saw in its slot on open ground again, and one rising and sinking in the wide pit
    # after the checkpoint.
    Extra("sawMove", 88, 9, path=[(0, 0), (-3, 0)], props={"speed": 1.2}),
    Extra("sawMove", 199, 9, at="cell", path=[(0, 0), (0, 4)], props={"speed": 1.2}),
]
# A spike head in a pit, and a cloud drifting across the sky; in the new stretch a spike head
# sliding to and fro on open ground, a chicken hovering over it, and a grey platform riding to
# and fro over a pit.
EXTRAS["C04"] = [
    Extra("spikeHead", 48, 10, at="cell", path=[(0, 0), (0, 3)], props={"speed": 2.0, "horizontal": False}),
    Extra("coulds", 10, 1, "platforms", at="cell", props={"vtfDau": wx(10), "speed": 0.6}),
    Extra("hP", 40, 1, "platforms", at="cell"),
    Extra("spikeHead", 79, 9, up=17, path=[(0, 0), (-3, 0)], props={"speed": 1.5, "horizontal": True}),
    Extra("chicken", 81, 6, "enemies", at="cell"),
    Extra("grey", 86, 9, "platforms", up=-12, path=[(0, 0), (2, 0)], props={"speed": 1.0, "time": 0.6}),
    # Then a spike head rising and sinking in the next wide pit, and one more in the last.
    Extra("spikeHead", 115, 10, at="cell", path=[(0, 0), (0, 3)], props={"speed": 2.0, "horizontal": False}),
    Extra("spikeHead", 186, 10, at="cell", path=[(0, 0), (0, 3)], props={"speed": 2.0, "horizontal": False}),
]
# A swinging chain above open ground, a fan platform in a pit, breakable blocks over a platform;
# in the new stretch a blue bird flying between its turn markers above the path, and a brown
# platform that carries a rider over a pit.
EXTRAS["C05"] = [
    Extra("chainRotate", 17, 3, at="cell", props={"moveSpeed": 60.0, "leftAngle": -0.45, "rightAngle": 0.45}),
    Extra("fan", 30, 9, up=-16, props={"timeFall": 1.5}),
    *row_of("blocks", (34, 35, 36), 3, at="cell"),
    Extra("blueBird", 92, 5, "enemies", at="cell", props={"vt": wx(89), "vt1": wx(95), "time1": 2.5}),
    Extra("blueBirdTurnRight", 89, 5, "platforms", at="cell"),
    Extra("blueBirdTurnLeft", 95, 5, "platforms", at="cell"),
    Extra("brown", 98, 9, "platforms", up=-32, dx=16, refs={"nextPost": "brownEnd"}, props={"speed": 0.6}),
    Extra("", 99, 9, "platforms", up=-32, dx=16, key="brownEnd"),
    # Then a fan platform over the next wide pit, and a chain swinging over open ground.
    Extra("fan", 127, 9, up=-16, props={"timeFall": 1.5}),
    Extra("chainRotate", 112, 3, at="cell", props={"moveSpeed": 60.0, "leftAngle": -0.45, "rightAngle": 0.45}),
]
# A stone head in a pit; a gaw that charges a player walking into its run, a stone head sliding
# on open ground, and a bat hanging under a ledge over the path.
EXTRAS["C06"] = [
    Extra("rockHead", 39, 10, at="cell", path=[(0, 0), (0, 3)], props={"speed": 2.0, "horizontal": False}),
    *charger("gaw", 1, 87, 92, "gaw"),
    Extra("rockHead", 98, 9, up=17, path=[(0, 0), (-3, 0)], props={"speed": 1.5, "horizontal": True}),
    Extra("bat", 100, 5, "enemies", up=-54, props={"speed": 1.4, "lineOfSize": 1.6, "time": 1.2}),
    # Then a stone head rising and sinking in the next wide pit.
    Extra("rockHead", 123, 10, at="cell", path=[(0, 0), (0, 3)], props={"speed": 2.0, "horizontal": False}),
]
# A spiked ball at the bottom of a pit, a chameleon that walks up and strikes, and a ghost flying
# its line above the path.
EXTRAS["C07"] = [
    Extra("spikedBall", 39, 11, at="cell"),
    *charger("chameleon", 4, 94, 99, "chameleon"),
    Extra("ghost", 108, 5, "enemies", at="cell", path=[(0, 0), (-5, 0)],
          props={"speed": 0.7, "spawnTime": 2.0, "timeDelay": 4.0}),
    # Then a spiked ball at the bottom of the next wide pit.
    Extra("spikedBall", 132, 11, at="cell"),
]
# A rino that charges along its run, and a skull bouncing in its cage above the path.
EXTRAS["C08"] = [
    *charger("rino", 0, 110, 116, "rino"),
    Extra("skull", 123, 3, "enemies", at="cell", props={"dirX": -1.0, "dirY": 1.0},
          marks=[(c, r) for c in (120, 127) for r in (2, 3, 4)]),
    # Past the cage, a second rino charging down a run of open ground.
    *charger("rino", 0, 131, 137, "rino2"),
]

def boss_arena(a):
    """The game's first boss in the arena whose left wall stands at layout column `a`: the
    thrower standing under the first gap between the high ledges (3 hit points, a slow run
    between columns a + 6 and a + 21, turn markers just inside), its detector at the arena's
    left edge at chest height looking to the closing wall, and the hidden exit door at the
    arena's right end that the boss's death opens."""
    left, right, door_col = a + 6, a + 21, a + 25
    return [
        Extra("door", door_col, 9, "objects", up=TILE, key="bossDoor", hidden=True),
        Extra("boss", a + 8, 9, "boss", key="boss", name="boss", refs={"dorr": "bossDoor"},
              marks=((left + 1, 9), (right - 1, 9)),
              props={"vtLeft": wx(left), "vtRight": wx(right), "bossFirst": True, "timeMove": 6.0}),
        Extra("raycastBoss", a + 1, 9, "sensors", up=15, name="detector", refs={"Boss": "boss"},
              props={"vtRight": wx(door_col + RIGHT_GAP)}),
    ]


# The last level meets the traps again, closer together: a fire tile, a saw in its slot, a chain
# swinging over the path and a chicken hovering before the arena wall; then the first boss's
# arena, won at the door its death opens.
EXTRAS["C09"] = [
    # The level's secret: a heart in the sky over the high ledge, a double jump up from its top.
    Extra("addHeart", 43, 2, "objects", at="cell", name="cache"),
    Extra("fire", 122, 9, up=6, props={"time": 0.5}),
    Extra("sawMove", 129, 9, path=[(0, 0), (-3, 0)], props={"speed": 1.4}),
    Extra("chainRotate", 132, 4, at="cell", props={"moveSpeed": 70.0, "leftAngle": -0.45, "rightAngle": 0.45}),
    Extra("chicken", 137, 6, "enemies", at="cell"),
    *boss_arena(148),
]

def course(name, parts):
    """Builds the level `name` from stretches laid left to right. Each part is a stretch (from
    section()) and a function given the stretch's first layout column that returns the stretch's
    extras (so their columns, and world x through wx(), count in the whole layout)."""
    parts = list(parts)
    # The usual opening becomes the level's own; terrain goes in before the closing stretch (a
    # boss level's before the checkpoint that leads into its arena).
    if parts and parts[0][0] == start(24, {8: "..........ooo"}):
        parts[0] = (opening(name, clear_sky=parts[0][1] is not None), parts[0][1])
    at = len(parts) - 1
    if name.endswith("9") and at > 0 and "C" in parts[at - 1][0][9]:
        at -= 1
    first, more = terrain_split(name)
    parts[at:at] = first
    # The added pieces go before the level's checkpoints in turn, so the terrain runs through the
    # level rather than gathering at its end.
    rests = [i for i, (stretch, _) in enumerate(parts[:at]) if "C" in stretch[9] and name not in PIECES_AT_END]
    if not rests:
        parts[at + len(first):at + len(first)] = more
    for r in reversed(rests):
        parts[r:r] = more[rests.index(r)::len(rests)]
    rows, extras = [""] * 12, []
    for stretch, place in parts:
        extras += place(len(rows[0])) if place else []
        rows = [a + b for a, b in zip(rows, stretch)]
    LEVELS[name] = "\n" + "\n".join(rows) + "\n"
    EXTRAS[name] = extras


# Levels whose added pieces stay before the door: a cloud's path over their first half would run
# into a piece's roof.
PIECES_AT_END = {"T05"}


def start(width=24, rows=None):
    """The opening stretch: the player start in column 2, then open ground."""
    return section(width, rows={9: "..@", **(rows or {})})


def rest(width=16):
    """A stretch of open ground with a checkpoint in its middle."""
    return section(width, rows={9: "." * (width // 2) + "C"})


def door(width=14):
    """The closing stretch: open ground with the door three columns before its end."""
    return section(width, rows={9: "." * (width - 3) + "D"})


def pad(cls, col, row=9, **kw):
    return Extra(cls, col, row, "objects", at="cell", **kw)


# Ground with height (terrain stretches per theme) and each level's own opening.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "terrain.py")) as _f:
    exec(compile(_f.read(), _f.name, "exec"), globals())
# The boss arenas, one shape for every boss level's closing stretch.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "boss_arena.py")) as _f:
    exec(compile(_f.read(), _f.name, "exec"), globals())


# ---- the rocky hills (R00-R09): longer levels, each around an idea ------------------------------

# R00 rolling rocks: a rock alone on open ground, then two with a wall step between them, one up
# on a ledge, and rocks between the pits; a crate and a coin box over open ground.
course("R00", [
    (start(28, {8: "..........ooo......$$$"}), lambda c: [pad("fruist", c + 16, 8)]),
    (section(24, rows={9: "......-----R"}), None),
    (section(20, pits=(9, 10), rows={7: ".........aa"}), None),
    (rest(), None),
    (section(34, rows={8: "...................W", 9: "....----R..........W....----R"}), None),
    (section(30, rows={5: ".........bbb", 6: "......---R", 7: "....=========="}), None),
    (section(24, rows={6: "........B.....Q"}), lambda c: [pad("addHeart", c + 20, 8)]),
    (rest(), None),
    (section(32, pits=(6, 7, 8, 25, 26), rows={7: "......ccc", 9: "..............-----R"}), None),
    (door(), None),
])

# A princess (R01, S02, D05) is named "Princess": her bubble's button finds her by that name.

# R01 saws: one runs in its slot on open ground, then one rises and sinks in a pit (timed), then
# two slots in a row and a saw pit with a snail after it. The snail is met alone first. A princess
# waits on the open ground past the second checkpoint.
course("R01", [
    (start(24, {8: "........ooo"}), None),
    (section(24), lambda c: [Extra("sawMove", c + 12, 9, path=[(0, 0), (-3, 0)], props={"speed": 1.2})]),
    (section(22, rows={9: "......------N", 7: ".......$$$"}), None),
    (rest(), None),
    (section(24, pits=(8, 9, 10), rows={6: "........aaa"}),
     lambda c: [Extra("sawMove", c + 9, 9, at="cell", path=[(0, 0), (0, 4)], props={"speed": 1.2})]),
    (section(28), lambda c: [Extra("sawMove", c + 10, 9, path=[(0, 0), (-3, 0)], props={"speed": 1.3}),
                             Extra("sawMove", c + 21, 9, path=[(0, 0), (-3, 0)], props={"speed": 1.3})]),
    (rest(), lambda c: [pad("duoc", c + 4, 7), Extra("Princess", c + 12, 9, "objects", name="Princess")]),
    (section(32, pits=(6, 7), rows={9: "..............------N", 6: "..............bbb"}),
     lambda c: [Extra("sawMove", c + 6, 9, at="cell", path=[(0, 0), (0, 4)], props={"speed": 1.4}),
                Extra("sawMove", c + 28, 9, path=[(0, 0), (-3, 0)], props={"speed": 1.4})]),
    (door(), None),
])

# R02 ice: a long ice run on open ground, then ice into a pit, a slime and a turtle on ice, ice
# into a wall step, and ice between two pits.
course("R02", [
    (start(24, {8: "..........ooo"}), None),
    (section(26, rows={9: "....iiiiiiiiiiiiiiiii", 7: "........aaaaa"}), None),
    (section(22, pits=(14, 15), rows={9: "..iiiiiiiii"}), None),
    (rest(), lambda c: [pad("iceBullectBonus", c + 4, 7)]),
    (section(30, rows={9: "..iiiiiiii....----S......T", 6: ".....$$$"}), None),
    (section(26, rows={8: ".................W", 9: "..iiiiiiiiiii....W"}), None),
    (rest(), None),
    (section(30, pits=(5, 6, 7, 18, 19, 20), rows={9: ".........iiiiii", 6: ".........bbbb"}), None),
    (door(), None),
])

# R03 wind: a fan blowing the player on over open ground, a bunny hopping alone, a fan before a
# pit that carries the jump, an arrow that launches over a pit, and all of it together.
WIND = {"n": True, "windDirection": 3.0, "timeDelay": 6.0, "spawnTime": 0.5, "timeFanOn": 4.0}
course("R03", [
    (start(24, {8: "..........ooo"}), None),
    (section(24, rows={7: "..........aaaa"}), lambda c: [Extra("blueFan", c + 6, 9, props=WIND)]),
    (section(24, rows={9: "....-------Y"}), None),
    (rest(), None),
    (section(26, pits=(12, 13, 14), rows={6: "..........bbb"}), lambda c: [Extra("blueFan", c + 5, 9, props=WIND)]),
    (section(26, pits=(10, 11, 12), rows={5: "..........$$$"}), lambda c: [Extra("arrow", c + 9, 8, at="cell", props={"forces": 11.0})]),
    (rest(), lambda c: [pad("energy", c + 4, 7)]),
    (section(34, pits=(9, 10, 11), rows={9: ".................------Y"}),
     lambda c: [Extra("blueFan", c + 3, 9, props=WIND)]),
    (door(), None),
])

# R04 rides: a cloud drifting over the start, a duck met alone, then a pit with a grey platform
# riding across, one with a brown plank that sinks under its rider, one with a falling fan
# platform, and a grey and a brown ride with a duck between them.
course("R04", [
    (start(24, {8: "..........ooo"}), lambda c: [
        Extra("coulds", c + 8, 1, "platforms", at="cell", props={"vtfDau": wx(c + 8), "speed": 0.6}),
        Extra("hP", c + 60, 1, "platforms", at="cell")]),
    (section(24, rows={9: "....-------Z"}), None),
    (section(22, pits=(8, 9, 10)), lambda c: [
        Extra("grey", c + 8, 9, "platforms", up=-12, path=[(0, 0), (2, 0)], props={"speed": 1.0, "time": 0.6})]),
    (rest(), None),
    (section(22, pits=(8, 9, 10), rows={6: "........aaa"}), lambda c: [
        Extra("brown", c + 8, 9, "platforms", up=-32, dx=16, refs={"nextPost": "brownEnd1"}, props={"speed": 0.6}),
        Extra("", c + 9, 9, "platforms", up=-32, dx=16, key="brownEnd1")]),
    (section(22, pits=(8, 9, 10)), lambda c: [Extra("fan", c + 9, 9, up=-16, props={"timeFall": 1.5})]),
    (rest(), lambda c: [pad("addHeart", c + 4, 7)]),
    (section(40, pits=(6, 7, 8, 31, 32, 33), rows={9: "...............-------Z", 6: "..............$$$"}), lambda c: [
        Extra("grey", c + 6, 9, "platforms", up=-12, path=[(0, 0), (2, 0)], props={"speed": 1.0, "time": 0.6}),
        Extra("brown", c + 31, 9, "platforms", up=-32, dx=16, refs={"nextPost": "brownEnd2"}, props={"speed": 0.6}),
        Extra("", c + 32, 9, "platforms", up=-32, dx=16, key="brownEnd2")]),
    (door(), None),
])

# R05 crates and a cache: a crate and a coin box over open ground, a trunk met alone, a launch
# pad throwing the player up to a fruit cache high in the sky, a plant shooting down the path,
# and a crate over the landing of a pit with a trunk after it.
course("R05", [
    (start(24, {8: "..........ooo"}), None),
    (section(24, rows={6: "........B.....Q"}), None),
    (section(24, rows={9: "....-------U"}), None),
    (rest(), None),
    (section(30, rows={6: "..............ccc"}), lambda c: [
        Extra("trampomline", c + 6, 9, props={"forces": 18.0}),
        *[pad("fruist", c + x, -6) for x in (6, 7, 8, 9, 10)],
        *row_of("fruit", [c + x for x in (7, 8, 9)], -8, layer="objects", at="cell")]),
    (section(24, rows={9: "................L"}), None),
    (rest(), lambda c: [pad("infiniteBullect", c + 4, 7)]),
    (section(34, pits=(6, 7, 8), rows={6: "..............B", 9: "..................-------U"}), None),
    (door(), None),
])

# R06 heads: a spike head sliding on open ground, then one rising and falling in a pit (timed);
# the same for a stone head; a chameleon striking from its run, and a spike head pit after it.
course("R06", [
    (start(24, {8: "..........ooo"}), None),
    (section(24), lambda c: [Extra("spikeHead", c + 14, 9, up=17, path=[(0, 0), (-3, 0)],
                                   props={"speed": 1.5, "horizontal": True})]),
    (section(24, pits=(9, 10, 11), rows={6: ".........aaa"}), lambda c: [
        Extra("spikeHead", c + 10, 10, at="cell", path=[(0, 0), (0, 3)], props={"speed": 2.0, "horizontal": False})]),
    (rest(), None),
    (section(24), lambda c: [Extra("rockHead", c + 14, 9, up=17, path=[(0, 0), (-3, 0)],
                                   props={"speed": 1.5, "horizontal": True})]),
    (section(24, pits=(9, 10, 11), rows={6: ".........bbb"}), lambda c: [
        Extra("rockHead", c + 10, 10, at="cell", path=[(0, 0), (0, 3)], props={"speed": 2.0, "horizontal": False})]),
    (rest(), lambda c: [pad("duoc", c + 4, 7)]),
    (section(34, pits=(23, 24, 25), rows={6: "........$$$$$"}), lambda c: [
        *charger("chameleon", 4, c + 8, c + 14, "chameleon"),
        Extra("spikeHead", c + 24, 10, at="cell", path=[(0, 0), (0, 3)], props={"speed": 2.0, "horizontal": False})]),
    (door(), None),
])

# R07 chargers: a rino charging down open ground, a chain swinging over the path, a gaw and a bat
# under a ledge, pits around a chain, and a rino with a pit and a bat after it.
CHAIN = {"moveSpeed": 60.0, "leftAngle": -0.45, "rightAngle": 0.45}
course("R07", [
    (start(24, {8: "..........ooo"}), None),
    (section(26), lambda c: charger("rino", 0, c + 8, c + 16, "rino1")),
    (section(22), lambda c: [Extra("chainRotate", c + 11, 3, at="cell", props=CHAIN)]),
    (rest(), None),
    (section(28, rows={5: "..................====", 4: "..................aaaa"}), lambda c: [
        *charger("gaw", 1, c + 6, c + 12, "gaw"),
        Extra("bat", c + 20, 5, "enemies", up=-54, props={"speed": 1.4, "lineOfSize": 1.6, "time": 1.2})]),
    (section(28, pits=(6, 7, 8, 22, 23, 24)), lambda c: [Extra("chainRotate", c + 15, 3, at="cell", props=CHAIN)]),
    (rest(), lambda c: [pad("addHeart", c + 4, 7)]),
    (section(36, pits=(19, 20, 21), rows={5: "..........................====", 4: "..........................cccc"}), lambda c: [
        *charger("rino", 0, c + 6, c + 12, "rino2"),
        Extra("bat", c + 28, 5, "enemies", up=-54, props={"speed": 1.4, "lineOfSize": 1.6, "time": 1.2})]),
    (door(), None),
])

# R08 flyers: a bee over open ground, a blue bird over a sand patch, a ghost over moss before a
# pit, a skull in its cage with a chicken after it, then bees and a radish between pits.
course("R08", [
    (start(24, {8: "..........ooo"}), None),
    (section(24, rows={6: "......------E"}), None),
    (section(26, rows={9: "..ssssss"}), lambda c: [
        Extra("blueBird", c + 12, 5, "enemies", at="cell", props={"vt": wx(c + 8), "vt1": wx(c + 16), "time1": 2.5}),
        Extra("blueBirdTurnRight", c + 8, 5, "platforms", at="cell"),
        Extra("blueBirdTurnLeft", c + 16, 5, "platforms", at="cell")]),
    (rest(), None),
    (section(28, pits=(20, 21, 22), rows={9: "....mmm...", 7: "...........ddd"}), lambda c: [
        Extra("ghost", c + 16, 5, "enemies", at="cell", path=[(0, 0), (-5, 0)],
              props={"speed": 0.7, "spawnTime": 2.0, "timeDelay": 4.0})]),
    (section(28, rows={6: "....................ee"}), lambda c: [
        Extra("skull", c + 12, 3, "enemies", at="cell", props={"dirX": -1.0, "dirY": 1.0},
              marks=[(x, r) for x in (c + 8, c + 16) for r in (2, 3, 4)]),
        Extra("chicken", c + 22, 6, "enemies", at="cell")]),
    (rest(), lambda c: [pad("energy", c + 4, 7)]),
    (section(40, pits=(5, 6, 7, 30, 31, 32), rows={6: "..............------E", 7: "..................----H"}), None),
    (door(), None),
])

# R09, the rocky hills' boss level: the hills' kinds and traps once more, closer together (rocks
# and a slot saw, ice into a pit, a fan carrying the jump over a pit, a grey ride, a trunk, a
# charging rino, a spike head in a pit, a bee over the path), broken rock, a checkpoint, and the king kong's
# arena, fought from a perch and a walkway over its run, won at the door its death opens.
course("R09", [
    (start(24, {8: "..........ooo"}), None),
    (section(28, rows={9: "......-----R", 7: "..............$$$"}),
     lambda c: [Extra("sawMove", c + 22, 9, path=[(0, 0), (-3, 0)], props={"speed": 1.3})]),
    (section(24, pits=(14, 15), rows={9: "..iiiiiiiii", 6: "..............aa"}), None),
    (rest(), None),
    (section(26, pits=(12, 13, 14), rows={6: "..........bbb"}), lambda c: [Extra("blueFan", c + 5, 9, props=WIND)]),
    (section(24, pits=(8, 9, 10), rows={9: "..................---U"}), lambda c: [
        Extra("grey", c + 8, 9, "platforms", up=-12, path=[(0, 0), (2, 0)], props={"speed": 1.0, "time": 0.6})]),
    (rest(), lambda c: [pad("addHeart", c + 4, 7)]),
    (section(26), lambda c: charger("rino", 0, c + 8, c + 16, "rinoR9")),
    (section(26, pits=(9, 10, 11), rows={6: ".........ccc", 5: "...............------E"}), lambda c: [
        Extra("spikeHead", c + 10, 10, at="cell", path=[(0, 0), (0, 3)], props={"speed": 2.0, "horizontal": False})]),
    (rest(), lambda c: [pad("duoc", c + 4, 7)]),
    arena("kong"),
])


# ---- the snow (S00-S08): ice underfoot, and the kinds met again in pairs --------------------------

# S00 slimes on the ice: a slime alone on open ground, then slimes on the ice between wall steps
# and pits.
course("S00", [
    (start(24, {8: "..........ooo"}), None),
    (section(24, rows={9: "....------S", 7: "..............aaa"}), None),
    (section(26, pits=(16, 17), rows={9: "..iiiiiiiiiiii"}), None),
    (rest(), lambda c: [pad("fruist", c + 4, 7)]),
    (section(34, rows={8: "................W", 9: "..iiiii.........W.....------S"}), None),
    (section(30, pits=(6, 7, 8, 24, 25), rows={9: "..............------S", 6: "...........bbb"}), None),
    (rest(), None),
    (section(30, pits=(20, 21, 22), rows={9: "..iiii....------S", 6: "......B"}), None),
    (door(), None),
])

# S01 saws on the ice: a slot saw after an ice run, saws rising in pits reached across ice, and
# a turtle between two saws.
course("S01", [
    (start(24, {8: "..........ooo"}), None),
    (section(26, rows={9: "..iiiiiiii"}), lambda c: [Extra("sawMove", c + 18, 9, path=[(0, 0), (-3, 0)], props={"speed": 1.2})]),
    (section(24, pits=(12, 13, 14), rows={9: "..iiiiiii", 6: "............aaa"}),
     lambda c: [Extra("sawMove", c + 13, 9, at="cell", path=[(0, 0), (0, 4)], props={"speed": 1.3})]),
    (rest(), None),
    (section(34, rows={9: "................T"}), lambda c: [
        Extra("sawMove", c + 9, 9, path=[(0, 0), (-3, 0)], props={"speed": 1.3}),
        Extra("sawMove", c + 27, 9, path=[(0, 0), (-3, 0)], props={"speed": 1.3})]),
    (section(28, pits=(6, 7, 8, 20, 21, 22), rows={9: "...........iiiiii"}), lambda c: [
        Extra("sawMove", c + 7, 9, at="cell", path=[(0, 0), (0, 4)], props={"speed": 1.4}),
        Extra("sawMove", c + 21, 9, at="cell", path=[(0, 0), (0, 4)], props={"speed": 1.4})]),
    (rest(), lambda c: [pad("addHeart", c + 4, 7)]),
    (section(30, pits=(18, 19, 20), rows={9: "....-------N", 6: "..........$$$"}), lambda c: [
        Extra("sawMove", c + 19, 9, at="cell", path=[(0, 0), (0, 4)], props={"speed": 1.5})]),
    (door(), None),
])

# S02 ducks in the wind: a duck alone, a fan blowing over a duck's stretch, an arrow launch and a
# fan before a pit with a duck after it; a princess waits past the second checkpoint.
course("S02", [
    (start(24, {8: "..........ooo"}), None),
    (section(24, rows={9: "....-------Z"}), None),
    (section(28, rows={9: "..............------Z", 7: "......aaaa"}), lambda c: [Extra("blueFan", c + 5, 9, props=WIND)]),
    (rest(), None),
    (section(26, pits=(10, 11, 12), rows={5: "..........$$$"}), lambda c: [Extra("arrow", c + 9, 8, at="cell", props={"forces": 11.0})]),
    (section(34, pits=(10, 11, 12), rows={9: "....................------Z"}), lambda c: [Extra("blueFan", c + 4, 9, props=WIND)]),
    (rest(), lambda c: [pad("iceBullectBonus", c + 4, 7), Extra("Princess", c + 12, 9, "objects", name="Princess")]),
    (section(30, pits=(8, 9, 10, 22, 23, 24), rows={6: "..............bbb"}), lambda c: [
        Extra("blueFan", c + 3, 9, props=WIND), Extra("arrow", c + 21, 8, at="cell", props={"forces": 11.0})]),
    (door(), None),
])

# S03 falling floors: fan platforms that drop after their rider, a brown plank, and pits in a row
# with one of each.
course("S03", [
    (start(24, {8: "..........ooo"}), None),
    (section(22, pits=(8, 9, 10)), lambda c: [Extra("fan", c + 9, 9, up=-16, props={"timeFall": 1.5})]),
    (section(22, pits=(8, 9, 10), rows={6: "........aaa"}), lambda c: [
        Extra("brown", c + 8, 9, "platforms", up=-32, dx=16, refs={"nextPost": "plank1"}, props={"speed": 0.6}),
        Extra("", c + 9, 9, "platforms", up=-32, dx=16, key="plank1")]),
    (rest(), None),
    (section(24, rows={9: "....-------Y"}), None),
    (section(34, pits=(6, 7, 8, 16, 17, 18, 26, 27, 28)), lambda c: [
        Extra("fan", c + 7, 9, up=-16, props={"timeFall": 1.2}),
        Extra("grey", c + 16, 9, "platforms", up=-12, path=[(0, 0), (2, 0)], props={"speed": 1.0, "time": 0.6}),
        Extra("fan", c + 27, 9, up=-16, props={"timeFall": 1.2})]),
    (rest(), lambda c: [pad("duoc", c + 4, 7)]),
    (section(30, pits=(18, 19, 20), rows={9: "....-------Y", 6: "..................$$$"}), lambda c: [
        Extra("fan", c + 19, 9, up=-16, props={"timeFall": 1.0})]),
    (door(), None),
])

# S04 fire and spikes: a fire tile alone, then fires in a row, spiked balls at the bottom of the
# pits, and a snail between a fire and a pit.
course("S04", [
    (start(24, {8: "..........ooo"}), None),
    (section(22), lambda c: [Extra("fire", c + 12, 9, up=6, props={"time": 0.5})]),
    (section(26, pits=(9, 10, 11), rows={6: ".........aaa"}), lambda c: [Extra("spikedBall", c + 10, 11, at="cell")]),
    (rest(), None),
    (section(30), lambda c: [Extra("fire", c + x, 9, up=6, props={"time": 0.5 + 0.2 * i}) for i, x in enumerate((8, 14, 20))]),
    (section(30, pits=(22, 23, 24), rows={9: "....-------N"}), lambda c: [
        Extra("fire", c + 16, 9, up=6, props={"time": 0.6}), Extra("spikedBall", c + 23, 11, at="cell")]),
    (rest(), lambda c: [pad("energy", c + 4, 7)]),
    (section(30, pits=(6, 7, 8, 20, 21, 22), rows={6: "...........$$$"}), lambda c: [
        Extra("spikedBall", c + 7, 11, at="cell"), Extra("fire", c + 14, 9, up=6, props={"time": 0.7}),
        Extra("spikedBall", c + 21, 11, at="cell")]),
    (door(), None),
])

# S05 a cache in the sky: crates and bricks to break from below, blocks over a ledge, and a launch
# pad to a fruit cache high above the path.
course("S05", [
    (start(24, {8: "..........ooo"}), None),
    (section(24, rows={6: "......B......Q"}), lambda c: [*row_of("newB", (c + 17, c + 18, c + 19), 6, layer="objects", at="cell")]),
    (section(28, rows={6: "...........=====", 5: "...........aaaaa"}), lambda c: [*row_of("blocks", (c + 12, c + 13, c + 14), 2, at="cell")]),
    (rest(), None),
    (section(30, rows={6: "...............ccc"}), lambda c: [
        Extra("trampomline", c + 6, 9, props={"forces": 18.0}),
        *[pad("fruist", c + x, -6) for x in (6, 7, 8, 9, 10)],
        *row_of("fruit", [c + x for x in (7, 8, 9)], -8, layer="objects", at="cell")]),
    (section(26, rows={9: "............-------P"}), None),
    (rest(), lambda c: [pad("infiniteBullect", c + 4, 7)]),
    (section(30, pits=(6, 7, 8), rows={6: "..............B...Q", 9: ".....................-----P"}), None),
    (door(), None),
])

# S06 turtles under the chains: a turtle alone, a chain over open ground, a turtle between pits,
# and two chains swinging over a pit's landings.
course("S06", [
    (start(24, {8: "..........ooo"}), None),
    (section(22, rows={9: "............T"}), None),
    (section(22), lambda c: [Extra("chainRotate", c + 11, 3, at="cell", props=CHAIN)]),
    (rest(), None),
    (section(30, pits=(6, 7, 20, 21, 22), rows={9: ".............T", 6: ".............aaa"}), None),
    (section(30, pits=(14, 15, 16)), lambda c: [
        Extra("chainRotate", c + 8, 4, at="cell", props=CHAIN),
        Extra("chainRotate", c + 22, 4, at="cell", props={**CHAIN, "moveSpeed": 70.0})]),
    (rest(), lambda c: [pad("addHeart", c + 4, 7)]),
    (section(30, pits=(20, 21, 22), rows={9: ".....-----M....T"}), lambda c: [
        Extra("chainRotate", c + 25, 3, at="cell", props=CHAIN)]),
    (door(), None),
])

# S07 ice caves: bats hanging under ledges over ice, a plant shooting down an ice run, and a
# trunk under a bat.
course("S07", [
    (start(24, {8: "..........ooo"}), None),
    (section(26, rows={5: "..........=====", 4: "..........bbbbb", 9: "..iiiiiiiiiiiiiiiii"}), lambda c: [
        Extra("bat", c + 12, 5, "enemies", up=-54, props={"speed": 1.4, "lineOfSize": 1.6, "time": 1.2})]),
    (section(24, rows={9: "..iiiiiiiii.......L"}), None),
    (rest(), None),
    (section(30, pits=(6, 7, 8), rows={5: "..................=====", 9: "..................-------U"}), lambda c: [
        Extra("bat", c + 20, 5, "enemies", up=-54, props={"speed": 1.5, "lineOfSize": 1.6, "time": 1.0})]),
    (section(30, pits=(20, 21, 22), rows={5: "......=====", 9: ".iiiiiiiiiiiiii", 6: "..............$$$"}), lambda c: [
        Extra("bat", c + 8, 5, "enemies", up=-54, props={"speed": 1.5, "lineOfSize": 1.6, "time": 1.0})]),
    (rest(), lambda c: [pad("duoc", c + 4, 7)]),
    (section(32, pits=(6, 7, 8, 24, 25, 26), rows={9: "..............-----U"}), None),
    (door(), None),
])

# S08 the snowstorm: chargers, flyers and traps met before, now close together.
course("S08", [
    (start(24, {8: "..........ooo"}), None),
    (section(28, rows={6: "..................------E"}), lambda c: charger("rino", 0, c + 4, c + 11, "rino")),
    (section(28, pits=(10, 11, 12), rows={9: "....................------S"}), lambda c: [
        Extra("sawMove", c + 11, 9, at="cell", path=[(0, 0), (0, 4)], props={"speed": 1.4})]),
    (rest(), None),
    (section(30, rows={9: "..iiiiii"}), lambda c: [
        Extra("ghost", c + 18, 5, "enemies", at="cell", path=[(0, 0), (-5, 0)],
              props={"speed": 0.8, "spawnTime": 2.0, "timeDelay": 4.0}),
        Extra("fire", c + 12, 9, up=6, props={"time": 0.5}), Extra("blueFan", c + 22, 9, props=WIND)]),
    (section(30, pits=(8, 9, 10), rows={6: "................aa"}), lambda c: [
        Extra("spikeHead", c + 9, 10, at="cell", path=[(0, 0), (0, 3)], props={"speed": 2.2, "horizontal": False}),
        *charger("gaw", 1, c + 16, c + 22, "gaw")]),
    (rest(), lambda c: [pad("addHeart", c + 4, 7)]),
    (section(34, pits=(18, 19, 20), rows={9: "....------N"}), lambda c: [
        Extra("skull", c + 24, 3, "enemies", at="cell", props={"dirX": -1.0, "dirY": 1.0},
              marks=[(x, r) for x in (c + 21, c + 28) for r in (2, 3, 4)]),
        Extra("chainRotate", c + 19, 3, at="cell", props=CHAIN)]),
    (door(), None),
])


# S09 the snow's boss: the ice and its kinds once more (a saw at the end of an ice run with a
# slime after it, a saw rising in a pit, a duck in the wind, a bat over the ice before a turtle,
# a fan platform over a pit under a swinging chain, a snail after an ice run), snow drifts, a
# checkpoint, and the scorpion's arena, fought from a perch and a walkway over its run, won at the
# door its death opens.
course("S09", [
    (start(24, {8: "..........ooo"}), None),
    (section(36, rows={9: "..iiiiiiii................-----S", 7: "...........$$$"}), lambda c: [
        Extra("sawMove", c + 16, 9, path=[(0, 0), (-3, 0)], props={"speed": 1.3})]),
    (section(26, pits=(12, 13, 14), rows={9: "..iiiiii", 6: "............aaa"}), lambda c: [
        Extra("sawMove", c + 13, 9, at="cell", path=[(0, 0), (0, 4)], props={"speed": 1.3})]),
    (rest(), lambda c: [pad("duoc", c + 4, 7)]),
    (section(30, rows={9: "...............------Z", 7: "......bbbb"}), lambda c: [Extra("blueFan", c + 5, 9, props=WIND)]),
    (section(32, rows={5: "..........=====", 4: "..........ccccc", 9: "..iiiiiiiiiiiii........T"}), lambda c: [
        Extra("bat", c + 12, 5, "enemies", up=-54, props={"speed": 1.4, "lineOfSize": 1.6, "time": 1.2})]),
    (section(28, pits=(10, 11, 12), rows={6: "..................$$$"}), lambda c: [
        Extra("fan", c + 11, 9, up=-16, props={"timeFall": 1.5}),
        Extra("chainRotate", c + 21, 3, at="cell", props=CHAIN)]),
    (section(26, rows={9: "..iiiiiii.......------N", 6: "...........$$$"}), None),
    (rest(), lambda c: [pad("addHeart", c + 4, 7)]),
    arena("scorpion"),
])


# ---- the night forest (N00-N09): longer and harder, kinds met alone and then together -----------

# N00 ghosts in the dark: a ghost alone over open ground, then one over a pit's landing, a
# mushroom under a ghost, and two ghosts over a run of pits.
GHOST = {"speed": 0.8, "spawnTime": 2.0, "timeDelay": 4.0}
course("N00", [
    (start(24, {8: "..........ooo"}), None),
    (section(26, rows={7: "..........aaa"}), lambda c: [
        Extra("ghost", c + 16, 5, "enemies", at="cell", path=[(0, 0), (-6, 0)], props=GHOST)]),
    (section(26, pits=(8, 9, 10)), lambda c: [
        Extra("ghost", c + 20, 5, "enemies", at="cell", path=[(0, 0), (-5, 0)], props=GHOST)]),
    (rest(), None),
    (section(30, rows={9: "..........------M", 6: "..........$$$"}), lambda c: [
        Extra("ghost", c + 18, 4, "enemies", at="cell", path=[(0, 0), (-6, 0)], props=GHOST)]),
    (rest(), lambda c: [pad("addHeart", c + 4, 7)]),
    (section(36, pits=(6, 7, 8, 18, 19, 20), rows={6: "...........bbb"}), lambda c: [
        Extra("ghost", c + 14, 5, "enemies", at="cell", path=[(0, 0), (-4, 0)], props=GHOST),
        Extra("ghost", c + 30, 5, "enemies", at="cell", path=[(0, 0), (-5, 0)], props={**GHOST, "speed": 0.9})]),
    (door(), None),
])

# N01 bats under the branches: a bat alone under a ledge, a snail met alone, then bats over the
# landing of pits and a snail between two bats.
BAT = {"speed": 1.5, "lineOfSize": 1.6, "time": 1.1}
course("N01", [
    (start(24, {8: "..........ooo"}), None),
    (section(26, rows={5: "..........=====", 4: "..........aaaaa"}), lambda c: [
        Extra("bat", c + 12, 5, "enemies", up=-54, props=BAT)]),
    (section(24, rows={9: "......------N"}), None),
    (rest(), None),
    (section(30, pits=(6, 7, 8), rows={5: "..............=====", 6: "...........$$$"}), lambda c: [
        Extra("bat", c + 16, 5, "enemies", up=-54, props=BAT)]),
    (rest(), lambda c: [pad("energy", c + 4, 7)]),
    (section(40, pits=(26, 27, 28), rows={5: ".....=====...........=====", 9: "............------N"}), lambda c: [
        Extra("bat", c + 7, 5, "enemies", up=-54, props=BAT),
        Extra("bat", c + 23, 5, "enemies", up=-54, props={**BAT, "speed": 1.7})]),
    (door(), None),
])

# N02 heads in the pits: a spike head sliding on open ground, then spike and stone heads rising
# and falling in pits one after another, the last two closer together.
course("N02", [
    (start(24, {8: "..........ooo"}), None),
    (section(24), lambda c: [Extra("spikeHead", c + 14, 9, up=17, path=[(0, 0), (-3, 0)],
                                   props={"speed": 1.6, "horizontal": True})]),
    (section(26, pits=(9, 10, 11), rows={6: ".........aaa"}), lambda c: [
        Extra("rockHead", c + 10, 10, at="cell", path=[(0, 0), (0, 3)], props={"speed": 2.0, "horizontal": False})]),
    (rest(), None),
    (section(30, pits=(6, 7, 8, 20, 21, 22)), lambda c: [
        Extra("spikeHead", c + 7, 10, at="cell", path=[(0, 0), (0, 3)], props={"speed": 2.2, "horizontal": False}),
        Extra("rockHead", c + 21, 10, at="cell", path=[(0, 0), (0, 3)], props={"speed": 2.2, "horizontal": False})]),
    (rest(), lambda c: [pad("duoc", c + 4, 7)]),
    (section(34, pits=(6, 7, 8, 18, 19, 20), rows={6: "...........$$$"}), lambda c: [
        Extra("rockHead", c + 7, 10, at="cell", path=[(0, 0), (0, 3)], props={"speed": 2.4, "horizontal": False}),
        Extra("spikeHead", c + 19, 10, at="cell", path=[(0, 0), (0, 3)], props={"speed": 2.4, "horizontal": False}),
        Extra("spikeHead", c + 30, 9, up=17, path=[(0, 0), (-3, 0)], props={"speed": 1.8, "horizontal": True})]),
    (door(), None),
])

# N03 hoppers and shooters: a bunny alone, a trunk alone, then a bunny over a wall step, a trunk
# after a pit, and both between pits.
course("N03", [
    (start(24, {8: "..........ooo"}), None),
    (section(24, rows={9: "....-------Y"}), None),
    (section(24, rows={9: "....-------U", 6: "......aaa"}), None),
    (rest(), None),
    (section(34, rows={8: "..........W", 9: "..........W.....------Y"}), None),
    (section(30, pits=(6, 7, 8), rows={9: "..............-------U", 6: "...............$$$"}), None),
    (rest(), lambda c: [pad("infiniteBullect", c + 4, 7)]),
    (section(40, pits=(6, 7, 8, 30, 31, 32), rows={9: "............-----Y...-----U"}), None),
    (door(), None),
])

# N04 the long ride: a grey platform over a wide pit, a brown plank, a falling fan platform, then
# three rides in a row with short ground between them.
course("N04", [
    (start(24, {8: "..........ooo"}), None),
    (section(22, pits=(8, 9, 10)), lambda c: [
        Extra("grey", c + 8, 9, "platforms", up=-12, path=[(0, 0), (2, 0)], props={"speed": 1.0, "time": 0.6})]),
    (section(22, pits=(8, 9, 10), rows={6: "........aaa"}), lambda c: [
        Extra("brown", c + 8, 9, "platforms", up=-32, dx=16, refs={"nextPost": "plankA"}, props={"speed": 0.6}),
        Extra("", c + 9, 9, "platforms", up=-32, dx=16, key="plankA")]),
    (rest(), None),
    (section(22, pits=(8, 9, 10)), lambda c: [Extra("fan", c + 9, 9, up=-16, props={"timeFall": 1.2})]),
    (rest(), lambda c: [pad("addHeart", c + 4, 7)]),
    (section(34, pits=(6, 7, 8, 16, 17, 18, 26, 27, 28), rows={6: "...............$$$"}), lambda c: [
        Extra("grey", c + 6, 9, "platforms", up=-12, path=[(0, 0), (2, 0)], props={"speed": 1.1, "time": 0.5}),
        Extra("brown", c + 16, 9, "platforms", up=-32, dx=16, refs={"nextPost": "plankB"}, props={"speed": 0.7}),
        Extra("", c + 17, 9, "platforms", up=-32, dx=16, key="plankB"),
        Extra("fan", c + 27, 9, up=-16, props={"timeFall": 1.0})]),
    (door(), None),
])

# N05 the watchers: a chameleon striking from its run, a plant shooting down open ground, then a
# plant after a pit and a chameleon and a gaw close together.
course("N05", [
    (start(24, {8: "..........ooo"}), None),
    (section(26), lambda c: charger("chameleon", 4, c + 8, c + 14, "cham1")),
    (section(24, rows={9: "................L"}), None),
    (rest(), None),
    (section(30, pits=(6, 7, 8), rows={9: "......................L", 6: "............aaa"}), None),
    (rest(), lambda c: [pad("iceBullectBonus", c + 4, 7)]),
    (section(40, pits=(20, 21, 22), rows={6: "..........$$$"}), lambda c: [
        *charger("chameleon", 4, c + 4, c + 10, "cham2"),
        *charger("gaw", 1, c + 28, c + 34, "gaw")]),
    (door(), None),
])

# N06 saws and chains: a chain swinging over open ground, a saw in its slot under a chain, saws
# rising in pits, and a chain over a saw pit's landing.
course("N06", [
    (start(24, {8: "..........ooo"}), None),
    (section(22), lambda c: [Extra("chainRotate", c + 11, 3, at="cell", props=CHAIN)]),
    (section(26, rows={6: "......aaa"}), lambda c: [
        Extra("sawMove", c + 16, 9, path=[(0, 0), (-3, 0)], props={"speed": 1.3}),
        Extra("chainRotate", c + 8, 3, at="cell", props={**CHAIN, "moveSpeed": 70.0})]),
    (rest(), None),
    (section(30, pits=(6, 7, 8, 20, 21, 22)), lambda c: [
        Extra("sawMove", c + 7, 9, at="cell", path=[(0, 0), (0, 4)], props={"speed": 1.4}),
        Extra("sawMove", c + 21, 9, at="cell", path=[(0, 0), (0, 4)], props={"speed": 1.5})]),
    (rest(), lambda c: [pad("duoc", c + 4, 7)]),
    (section(34, pits=(8, 9, 10), rows={6: "..................$$$"}), lambda c: [
        Extra("sawMove", c + 9, 9, at="cell", path=[(0, 0), (0, 4)], props={"speed": 1.5}),
        Extra("chainRotate", c + 14, 3, at="cell", props=CHAIN),
        Extra("sawMove", c + 27, 9, path=[(0, 0), (-3, 0)], props={"speed": 1.5})]),
    (door(), None),
])

# N07 the swamp: moss and sand underfoot, a slime and a radish met alone, then pits reached over
# moss and sand with a slime after them.
course("N07", [
    (start(24, {8: "..........ooo"}), None),
    (section(26, rows={9: "..mmm...........-----S"}), None),
    (section(24, rows={9: "..ssssss", 7: "..........-----H"}), None),
    (rest(), None),
    (section(30, pits=(12, 13, 14), rows={9: "..mmm...", 6: "............aaa"}), None),
    (section(30, pits=(24, 25), rows={9: "..ssssss......------S"}), None),
    (rest(), lambda c: [pad("energy", c + 4, 7)]),
    (section(36, pits=(10, 11, 12, 26, 27, 28), rows={9: "..mmm...........----S", 7: "................---H", 5: "..........$$$"}), None),
    (door(), None),
])

# N08 the night hunt: kinds and traps of the forest close together, the hardest run so far.
course("N08", [
    (start(24, {8: "..........ooo"}), None),
    (section(30, rows={5: "....................=====", 9: "....------M"}), lambda c: [
        Extra("bat", c + 22, 5, "enemies", up=-54, props=BAT),
        Extra("ghost", c + 14, 4, "enemies", at="cell", path=[(0, 0), (-5, 0)], props=GHOST)]),
    (section(30, pits=(8, 9, 10), rows={9: "..................------Y"}), lambda c: [
        Extra("spikeHead", c + 9, 10, at="cell", path=[(0, 0), (0, 3)], props={"speed": 2.4, "horizontal": False})]),
    (rest(), None),
    (section(34, pits=(20, 21, 22)), lambda c: [
        *charger("rino", 0, c + 4, c + 11, "rino"),
        Extra("sawMove", c + 21, 9, at="cell", path=[(0, 0), (0, 4)], props={"speed": 1.5})]),
    (section(30, pits=(16, 17, 18), rows={9: "....------U", 6: "..............aa"}), lambda c: [
        Extra("chainRotate", c + 17, 3, at="cell", props=CHAIN)]),
    (rest(), lambda c: [pad("addHeart", c + 4, 7)]),
    (section(40, pits=(6, 7, 8, 26, 27, 28), rows={9: "..............------N", 6: "..........$$$...................-----E"}), lambda c: [
        Extra("grey", c + 6, 9, "platforms", up=-12, path=[(0, 0), (2, 0)], props={"speed": 1.1, "time": 0.5}),
        Extra("fire", c + 23, 9, up=6, props={"time": 0.6})]),
    (door(), None),
])

# N09 the forest's last night: its kinds and traps once more, closer together (a ghost and a bat
# over a pit, a spike head rising in a pit before a bunny, a saw pit under a chain before a
# trunk, a grey platform over a pit into moss, a stone head pit under a bat before a snail, a
# chameleon striking from its run under a ghost, a slime after sand), stumps under a low canopy,
# then after a checkpoint the dragon's arena, fought from a perch and a walkway over its run, won at
# the door its death opens.
course("N09", [
    (start(24, {8: "..........ooo"}), None),
    (section(30, pits=(8, 9, 10), rows={5: "....................=====", 6: "........aaa"}), lambda c: [
        Extra("ghost", c + 14, 4, "enemies", at="cell", path=[(0, 0), (-5, 0)], props=GHOST),
        Extra("bat", c + 22, 5, "enemies", up=-54, props=BAT)]),
    (section(30, pits=(6, 7, 8), rows={9: "..............------Y"}), lambda c: [
        Extra("spikeHead", c + 7, 10, at="cell", path=[(0, 0), (0, 3)], props={"speed": 2.2, "horizontal": False})]),
    (rest(), lambda c: [pad("addHeart", c + 4, 7)]),
    (section(32, pits=(8, 9, 10), rows={9: "....................------U", 6: "..................$$$"}), lambda c: [
        Extra("sawMove", c + 9, 9, at="cell", path=[(0, 0), (0, 4)], props={"speed": 1.4}),
        Extra("chainRotate", c + 14, 3, at="cell", props=CHAIN)]),
    (section(30, pits=(8, 9, 10), rows={9: "..............mmm...", 6: "........bbb"}), lambda c: [
        Extra("grey", c + 8, 9, "platforms", up=-12, path=[(0, 0), (2, 0)], props={"speed": 1.1, "time": 0.5})]),
    (rest(), lambda c: [pad("energy", c + 4, 7)]),
    (section(32, pits=(6, 7, 8), rows={5: "..............=====", 9: "......................------N"}), lambda c: [
        Extra("rockHead", c + 7, 10, at="cell", path=[(0, 0), (0, 3)], props={"speed": 2.2, "horizontal": False}),
        Extra("bat", c + 16, 5, "enemies", up=-54, props=BAT)]),
    (section(30, rows={6: "..........ccc"}), lambda c: [
        *charger("chameleon", 4, c + 8, c + 14, "chamN"),
        Extra("ghost", c + 24, 4, "enemies", at="cell", path=[(0, 0), (-5, 0)], props=GHOST)]),
    (section(24, rows={9: "..ssssss......-----S"}), None),
    (rest(), None),
    arena("dragon"),
])


# ---- the desert (D00-D04): sand that slows the run, heat and wind, denser than the forest ---------

# D00 the dunes: a long sand run on open ground, an angry pig met alone, then sand between wall
# steps with pigs after them, and pits after short plain ground.
course("D00", [
    (start(24, {8: "..........ooo"}), None),
    (section(26, rows={9: "..ssssssssssssssss", 7: "......aaaa"}), None),
    (section(24, rows={9: "......------P"}), None),
    (rest(), None),
    (section(34, rows={8: "..........W..............W", 9: "..ssss....W....-----P....W"}), None),
    (section(30, pits=(6, 7, 8, 20, 21, 22), rows={9: "............----P", 6: "..........$$$"}), None),
    (rest(), lambda c: [pad("fruist", c + 4, 7)]),
    (section(36, pits=(14, 15, 16), rows={8: "..............................W", 9: "..ssssss............---P.....W"}), None),
    (door(), None),
])

# D01 the desert wind: a fan blowing over open ground, an arrow over a pit, then a bunny between
# fans, and a fan and an arrow over two wide pits in a row.
course("D01", [
    (start(24, {8: "..........ooo"}), None),
    (section(24, rows={7: "..........aaaa"}), lambda c: [Extra("blueFan", c + 6, 9, props=WIND)]),
    (section(26, pits=(10, 11, 12), rows={5: "..........$$$"}), lambda c: [Extra("arrow", c + 9, 8, at="cell", props={"forces": 11.0})]),
    (rest(), None),
    (section(34, pits=(24, 25, 26), rows={9: "............------Y"}), lambda c: [
        Extra("blueFan", c + 4, 9, props=WIND), Extra("blueFan", c + 20, 9, props=WIND)]),
    (rest(), lambda c: [pad("energy", c + 4, 7)]),
    (section(36, pits=(8, 9, 10, 24, 25, 26), rows={6: "..............bbb", 9: "..............----Y"}), lambda c: [
        Extra("blueFan", c + 3, 9, props=WIND), Extra("arrow", c + 23, 8, at="cell", props={"forces": 11.0})]),
    (door(), None),
])

# D02 the heat: a fire tile alone, a plant shooting across the sand, then fires in a row with a
# turtle between them, and fires before pits with spiked balls below.
course("D02", [
    (start(24, {8: "..........ooo"}), None),
    (section(22), lambda c: [Extra("fire", c + 12, 9, up=6, props={"time": 0.5})]),
    (section(26, rows={9: "..ssssss..........L", 6: "......aaa"}), None),
    (rest(), None),
    (section(34, rows={9: "...............T"}), lambda c: [
        Extra("fire", c + x, 9, up=6, props={"time": 0.5 + 0.2 * i}) for i, x in enumerate((8, 22, 28))]),
    (section(30, pits=(10, 11, 12, 24, 25, 26)), lambda c: [
        Extra("fire", c + 5, 9, up=6, props={"time": 0.6}), Extra("spikedBall", c + 11, 11, at="cell"),
        Extra("fire", c + 19, 9, up=6, props={"time": 0.7}), Extra("spikedBall", c + 25, 11, at="cell")]),
    (rest(), lambda c: [pad("addHeart", c + 4, 7)]),
    (section(36, pits=(22, 23, 24), rows={9: "....------N...........", 6: "..........$$$"}), lambda c: [
        Extra("fire", c + 16, 9, up=6, props={"time": 0.6}), Extra("spikedBall", c + 23, 11, at="cell"),
        Extra("fire", c + 30, 9, up=6, props={"time": 0.8})]),
    (door(), None),
])

# D03 rockfall: a rock alone, rocks between wall steps and on a ledge, and rocks between pits
# with a saw in the last one.
course("D03", [
    (start(24, {8: "..........ooo"}), None),
    (section(24, rows={9: "......-----R"}), None),
    (section(34, rows={8: "...................W", 9: "....----R..........W....----R"}), None),
    (rest(), None),
    (section(30, rows={5: ".........aaa", 6: "......---R", 7: "....=========="}), None),
    (section(32, pits=(6, 7, 8, 26, 27), rows={9: "..............-----R", 6: "....$$$"}), None),
    (rest(), lambda c: [pad("duoc", c + 4, 7)]),
    (section(34, pits=(6, 7, 8, 24, 25, 26), rows={9: ".............----R"}), lambda c: [
        Extra("sawMove", c + 25, 9, at="cell", path=[(0, 0), (0, 4)], props={"speed": 1.5})]),
    (door(), None),
])

# D04 the mirage: crates and coin boxes over the sand, a launch pad to a fruit cache high in
# the sky, and a trunk guarding the crates after a pit.
course("D04", [
    (start(24, {8: "..........ooo"}), None),
    (section(26, rows={6: "......B.....Q......B", 9: "..ssssss"}), None),
    (section(24, rows={9: "....-------U"}), None),
    (rest(), None),
    (section(30, rows={6: "..............ccc"}), lambda c: [
        Extra("trampomline", c + 6, 9, props={"forces": 18.0}),
        *[pad("fruist", c + x, -6) for x in (6, 7, 8, 9, 10)],
        *row_of("fruit", [c + x for x in (7, 8, 9)], -8, layer="objects", at="cell")]),
    (section(30, pits=(6, 7, 8), rows={6: "..............Q...B", 9: ".....................-----U"}), None),
    (rest(), lambda c: [pad("infiniteBullect", c + 4, 7)]),
    (section(34, pits=(6, 7, 8, 24, 25, 26), rows={6: "...........B..Q", 9: "............----L"}), lambda c: [
        *row_of("newB", (c + 28, c + 29, c + 30), 6, layer="objects", at="cell")]),
    (door(), None),
])


# ---- the desert, deeper (D05-D09): longer runs, kinds and traps met together, tighter timing -----

# D05 the dry riverbed: rides over wide pits with something waiting on every landing: a grey
# platform to a pig, a brown plank under a bee, a falling fan platform to a fire, then two rides
# back to back with a turtle between them. A princess waits past the second checkpoint.
course("D05", [
    (start(24, {8: "..........ooo"}), None),
    (section(30, pits=(8, 9, 10), rows={9: "...............------P"}), lambda c: [
        Extra("grey", c + 8, 9, "platforms", up=-12, path=[(0, 0), (2, 0)], props={"speed": 1.1, "time": 0.5})]),
    (section(30, pits=(8, 9, 10), rows={6: "..............------E"}), lambda c: [
        Extra("brown", c + 8, 9, "platforms", up=-32, dx=16, refs={"nextPost": "sinkD5a"}, props={"speed": 0.7}),
        Extra("", c + 9, 9, "platforms", up=-32, dx=16, key="sinkD5a")]),
    (rest(), None),
    (section(28, pits=(8, 9, 10), rows={6: "...............aaa"}), lambda c: [
        Extra("fan", c + 9, 9, up=-16, props={"timeFall": 1.0}),
        Extra("fire", c + 20, 9, up=6, props={"time": 0.6})]),
    (section(26, rows={9: "..ssssssss"}), lambda c: [pad("fruist", c + 14, 7)]),
    (rest(), lambda c: [pad("addHeart", c + 4, 7), Extra("Princess", c + 12, 9, "objects", name="Princess")]),
    (section(40, pits=(6, 7, 8, 28, 29, 30), rows={9: "..............T", 6: "...................$$$"}), lambda c: [
        Extra("grey", c + 6, 9, "platforms", up=-12, path=[(0, 0), (2, 0)], props={"speed": 1.2, "time": 0.4}),
        Extra("brown", c + 28, 9, "platforms", up=-32, dx=16, refs={"nextPost": "sinkD5b"}, props={"speed": 0.8}),
        Extra("", c + 29, 9, "platforms", up=-32, dx=16, key="sinkD5b")]),
    (section(30, rows={9: "....ssssss......------P"}), None),
    (door(), None),
])

# D06 the sandstorm: side wind over sand from the first step, a bunny hopping in the gusts, an
# arrow launch straight into a saw's slot, fans carrying jumps over pits with spiked balls, and
# a storm stretch of two fans, a bunny and an arrow together.
course("D06", [
    (start(24, {8: "..........ooo"}), None),
    (section(28, rows={9: "..ssssssssssss", 7: ".........aaaa"}), lambda c: [Extra("blueFan", c + 4, 9, props=WIND)]),
    (section(28, rows={9: "..ssss....-------Y"}), lambda c: [Extra("blueFan", c + 6, 9, props=WIND)]),
    (rest(), None),
    (section(30, pits=(8, 9, 10)), lambda c: [
        Extra("arrow", c + 7, 8, at="cell", props={"forces": 11.0}),
        Extra("sawMove", c + 22, 9, path=[(0, 0), (-3, 0)], props={"speed": 1.4})]),
    (section(32, pits=(12, 13, 14, 26, 27), rows={6: "............bbb"}), lambda c: [
        Extra("blueFan", c + 5, 9, props=WIND), Extra("spikedBall", c + 13, 11, at="cell"),
        Extra("spikedBall", c + 26, 11, at="cell")]),
    (rest(), lambda c: [pad("energy", c + 4, 7)]),
    (section(44, pits=(10, 11, 12, 32, 33, 34), rows={9: "..ssss.............-------Y", 5: ".....................$$$"}), lambda c: [
        Extra("blueFan", c + 3, 9, props=WIND), Extra("blueFan", c + 16, 9, props=WIND),
        Extra("arrow", c + 31, 8, at="cell", props={"forces": 11.0})]),
    (section(24, rows={9: "..ssssss"}), lambda c: [Extra("fire", c + 14, 9, up=6, props={"time": 0.5})]),
    (door(), None),
])

# D07 the buried temple: heads that rise and fall in the pits, a chain swinging over each
# landing, fire in the corridors between, and a plant guarding the last hall.
course("D07", [
    (start(24, {8: "..........ooo"}), None),
    (section(28, pits=(9, 10, 11)), lambda c: [
        Extra("rockHead", c + 10, 10, at="cell", path=[(0, 0), (0, 3)], props={"speed": 2.2, "horizontal": False}),
        Extra("chainRotate", c + 18, 3, at="cell", props=CHAIN)]),
    (section(28, rows={6: "..........aaa"}), lambda c: [
        Extra("fire", c + 8, 9, up=6, props={"time": 0.5}),
        Extra("spikeHead", c + 22, 9, up=17, path=[(0, 0), (-3, 0)], props={"speed": 1.8, "horizontal": True})]),
    (rest(), None),
    (section(34, pits=(6, 7, 8, 20, 21, 22)), lambda c: [
        Extra("spikeHead", c + 7, 10, at="cell", path=[(0, 0), (0, 3)], props={"speed": 2.4, "horizontal": False}),
        Extra("fire", c + 14, 9, up=6, props={"time": 0.6}),
        Extra("rockHead", c + 21, 10, at="cell", path=[(0, 0), (0, 3)], props={"speed": 2.4, "horizontal": False}),
        Extra("chainRotate", c + 28, 3, at="cell", props={**CHAIN, "moveSpeed": 70.0})]),
    (rest(), lambda c: [pad("duoc", c + 4, 7)]),
    (section(30, rows={8: "..........W", 9: "..........W..........L", 6: ".....$$$"}), lambda c: [
        Extra("fire", c + 5, 9, up=6, props={"time": 0.7})]),
    (section(36, pits=(8, 9, 10, 24, 25, 26), rows={6: "..............bbb"}), lambda c: [
        Extra("rockHead", c + 9, 10, at="cell", path=[(0, 0), (0, 3)], props={"speed": 2.6, "horizontal": False}),
        Extra("chainRotate", c + 17, 3, at="cell", props=CHAIN),
        Extra("spikeHead", c + 25, 10, at="cell", path=[(0, 0), (0, 3)], props={"speed": 2.6, "horizontal": False})]),
    (door(), None),
])

# D08 the caravan raid: the desert's longest run, every stretch holding two or three kinds at
# once: a rino charging past a pig, a trunk shooting over a saw pit, a bee over a ride, rocks and
# fire between wall steps, and a plant and a chameleon before the door.
course("D08", [
    (start(24, {8: "..........ooo"}), None),
    (section(36, rows={9: "....................-----P"}), lambda c: charger("rino", 0, c + 4, c + 11, "rinoD8")),
    (section(32, pits=(8, 9, 10), rows={9: "................-------U", 6: "........aaa"}), lambda c: [
        Extra("sawMove", c + 9, 9, at="cell", path=[(0, 0), (0, 4)], props={"speed": 1.5})]),
    (rest(), None),
    (section(32, pits=(8, 9, 10), rows={6: "..................------E", 9: "...........................----S"}), lambda c: [
        Extra("grey", c + 8, 9, "platforms", up=-12, path=[(0, 0), (2, 0)], props={"speed": 1.2, "time": 0.4})]),
    (section(36, rows={8: "...........W................W", 9: "...........W...----R........W"}), lambda c: [
        Extra("fire", c + 4, 9, up=6, props={"time": 0.6})]),
    (rest(), lambda c: [pad("addHeart", c + 4, 7)]),
    (section(40, pits=(20, 21, 22), rows={9: "..ssss..........L", 6: ".........................$$$"}), lambda c: [
        Extra("spikedBall", c + 21, 11, at="cell"),
        *charger("chameleon", 4, c + 28, c + 34, "chamD8")]),
    (door(), None),
])

# D09 the last oasis: the desert's boss level. Sun-baked sand with fire tiles, side wind over a
# pit with a spiked ball, a plant shooting over the sand, a pig between fires before a pit, a
# storm stretch of fans, a bunny and an arrow over two pits, a buried ruin, a checkpoint, and the
# thrower's arena, fought from a perch and a walkway over its run.
course("D09", [
    (start(24, {8: "..........ooo"}), None),
    (section(30, rows={9: "..ssssssssss", 7: "......aaaa"}), lambda c: [
        Extra("fire", c + 16, 9, up=6, props={"time": 0.5}), Extra("fire", c + 23, 9, up=6, props={"time": 0.7})]),
    (section(30, pits=(12, 13, 14), rows={6: "..........bbb"}), lambda c: [
        Extra("blueFan", c + 5, 9, props=WIND), Extra("spikedBall", c + 13, 11, at="cell")]),
    (rest(), lambda c: [pad("duoc", c + 4, 7)]),
    (section(26, rows={9: "..ssssss..........L", 6: "......ccc"}), None),
    (section(34, pits=(22, 23, 24), rows={9: "..ssss......-----P", 6: "...........$$$"}), lambda c: [
        Extra("fire", c + 9, 9, up=6, props={"time": 0.6}), Extra("fire", c + 29, 9, up=6, props={"time": 0.8})]),
    (section(40, pits=(10, 11, 12, 28, 29, 30), rows={9: ".................------Y", 5: "....................$$$"}),
     lambda c: [Extra("blueFan", c + 3, 9, props=WIND), Extra("arrow", c + 27, 8, at="cell", props={"forces": 11.0}),
                Extra("fire", c + 36, 9, up=6, props={"time": 0.6})]),
    (rest(), lambda c: [pad("addHeart", c + 4, 7)]),
    arena("thrower"),
])

# Later themes live in files of their own, tools/levels/<theme>.py, one per theme, run here in
# this module's namespace so they lay their levels out with the same course(), section(), Extra
# and tables as the levels above (and a theme can be worked on without touching this file).
THEME_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "levels")
for _theme_file in sorted(os.listdir(THEME_DIR)) if os.path.isdir(THEME_DIR) else []:
    if _theme_file.endswith(".py"):
        _path = os.path.join(THEME_DIR, _theme_file)
        with open(_path) as _f:
            exec(compile(_f.read(), _path, "exec"), globals())

# Extras that stand on the ground under their cell, and those that must not sit inside it.
ON_GROUND = {"fire", "trampomline", "blueFan"}


def extra_problems(extras, rows, width, height):
    """Extras placed where they cannot work, as texts: outside the layout's columns, an enemy
    within ROOM columns of the start, the door or a checkpoint, one that stands on the ground
    with none under it, one whose point cell is solid, a reference to no
    extra, a waypoint path whose first point is not the object's own."""
    problems, keys = [], {e.key for e in extras if e.key}
    solid = lambda c, r: 0 <= r < height and rows[r][c] in SOLID
    # As for the letters' enemies: none within ROOM columns of the start, the door or a checkpoint.
    keep_clear = [(x, {"@": "the start", "D": "the door", "C": "a checkpoint"}[rows[y][x]])
                  for y in range(height) for x in range(width) if rows[y][x] in "@DC"]
    for e in extras:
        what = f"{e.cls} at column {e.col}, row {e.row}"
        if not 0 <= e.col < width or not -TOP <= e.row < height:
            problems.append(f"{what}: outside the layout")
            continue
        if e.layer == "enemies":
            problems += [f"{what}: within {ROOM} columns of {label}" for col, label in keep_clear
                         if abs(e.col - col) <= ROOM]
        if e.cls in ON_GROUND and (e.at != "ground" or not solid(e.col, e.row + 1)):
            problems.append(f"{what}: stands on no ground")
        if e.at == "cell" and solid(e.col, e.row):
            problems.append(f"{what}: inside the ground")
        problems += [f"{what}: {f} names no extra '{k}'" for f, k in e.refs.items() if k not in keys]
        if e.path and tuple(e.path[0]) != (0, 0):
            problems.append(f"{what}: its path does not start at its point")
    return problems


def extra_objects(extras, groups, first_id):
    """The extras as point objects in their layers (each path a polyline object before its
    owner, in the same layer). Objects for the "enemies" layer are returned, the rest go into
    `groups`; returns them and the next free id."""
    ids, oid = {}, first_id
    for e in extras:
        if e.key:
            ids[e.key] = oid + (1 if e.path else 0)
        oid += 2 if e.path else 1
    oid, enemy_layer = first_id, []
    for e in extras:
        px, py = e.point()
        out = enemy_layer if e.layer == "enemies" else groups.setdefault(e.layer, [])
        props = []
        if e.path:
            out.append({"id": oid, "name": "path", "type": "", "x": px, "y": py, "width": 0, "height": 0,
                        "rotation": 0, "visible": True,
                        "polyline": [{"x": c * TILE, "y": r * TILE} for (c, r) in e.path]})
            props += [prop(f, "object", oid) for f in e.path_fields]
            oid += 1
        props += [prop(f, "object", ids[k]) for f, k in e.refs.items()]
        props += [tiled_prop(n, v) for n, v in e.props.items()]
        o = {"id": oid, "name": e.name, "type": e.cls, "x": px, "y": py, "width": 0, "height": 0,
             "rotation": e.rotation, "visible": not e.hidden, "point": True}
        if props:
            o["properties"] = props
        out.append(o)
        oid += 1
    return enemy_layer, oid


def grid_of(text):
    rows = [r for r in text.strip("\n").split("\n")]
    width = max(len(r) for r in rows)
    return [r.ljust(width, ".") for r in rows], width, len(rows)


def check(name, rows, width, height):
    """A rough reachability check: from the start, walking and jumping (rise <= 3 tiles, a
    gap of <= 3 tiles), the door's cell can be stood on."""
    solid = lambda x, y: 0 <= x < width and 0 <= y < height and rows[y][x] in SOLID
    free = lambda x, y: 0 <= x < width and 0 <= y < height and rows[y][x] not in SOLID
    stands = lambda x, y: free(x, y) and solid(x, y + 1)
    def find(ch):
        return [(x, y) for y in range(height) for x in range(width) if rows[y][x] == ch]
    starts, doors = find("@"), find("D")
    if len(starts) != 1 or len(doors) != 1:
        sys.exit(f"{name}: needs exactly one '@' and one 'D'")
    for (x, y) in starts + doors:
        if not stands(x, y):
            sys.exit(f"{name}: '{rows[y][x]}' at column {x} does not stand on ground")
    seen, todo = {starts[0]}, [starts[0]]
    while todo:
        x, y = todo.pop()
        for nx in range(x - MAX_GAP - 1, x + MAX_GAP + 2):
            for ny in range(y - MAX_RISE, height):
                if (nx, ny) in seen or not stands(nx, ny):
                    continue
                # nothing solid in the way, one tile above the higher of the two cells
                step = 1 if nx > x else -1
                if any(solid(cx, min(y, ny) - 1) for cx in range(x + step, nx, step)):
                    continue
                seen.add((nx, ny))
                todo.append((nx, ny))
    if doors[0] not in seen:
        sys.exit(f"{name}: the door cannot be reached from the start")
    problems = run_up_problems(rows, width, height)
    if problems:
        sys.exit(f"{name}: " + "; ".join(problems))


class Enemy:
    """A placed enemy: its kind, the row of its letter and its extent's columns (first..last,
    the letter at last)."""

    def __init__(self, kind, y, first, last):
        self.kind, self.y, self.first, self.last = kind, y, first, last


def take_enemies(name, rows, width, height):
    """The enemies of a layout, and the layout with their letters and extents made air."""
    rows = [list(r) for r in rows]
    enemies = []
    for y in range(height):
        for x in range(width):
            ch = rows[y][x]
            if ch == PATROL and (x + 1 >= width or (rows[y][x + 1] != PATROL and rows[y][x + 1] not in ENEMIES)):
                sys.exit(f"{name}: a '{PATROL}' at column {x}, row {y} leads to no enemy (its letter goes at the right end)")
            if ch not in ENEMIES:
                continue
            first = x
            while first > 0 and rows[y][first - 1] == PATROL:
                first -= 1
            enemies.append(Enemy(ENEMIES[ch], y, first, x))
            for c in range(first, x + 1):
                rows[y][c] = "."
    return enemies, ["".join(r) for r in rows]


def enemy_problems(enemies, rows, width, height):
    """Enemies the player could not fairly meet, as texts: a walker off the ground, a patrol too
    short to walk, an extent within ROOM columns of the start, the door, a checkpoint or a jump
    of the floor route, or a turn marker where something else stands."""
    problems = []
    floor, above = rows[height - 2], rows[height - 3]
    keep_clear = [(above.find("@"), "the start")]
    keep_clear += [(x, "the door") for y in range(height) for x in range(width) if rows[y][x] == "D"]
    keep_clear += [(x, "a checkpoint") for y in range(height) for x in range(width) if rows[y][x] == "C"]
    jumps = [x for x in range(width) if floor[x] not in SOLID or above[x] == "W"]
    for e in enemies:
        what = f"{e.kind.cls} at column {e.last}, row {e.y}"
        cells = range(e.first, e.last + 1)
        if e.kind.patrol and e.last == e.first:
            problems.append(f"{what}: a patrol needs at least one '{PATROL}' before the letter")
        if not e.kind.hovers and any(e.y + 1 >= height or rows[e.y + 1][c] not in SOLID for c in cells):
            problems.append(f"{what}: walks off the ground")
        for col, label in keep_clear:
            if col >= 0 and any(abs(c - col) <= ROOM for c in cells):
                problems.append(f"{what}: within {ROOM} columns of {label}")
        if e.kind.hovers or e.y == height - 3:
            near = [j for j in jumps if any(abs(c - j) <= ROOM for c in cells)]
            if near:
                problems.append(f"{what}: within {ROOM} columns of the floor jump at column {near[0]}")
        if e.kind.patrol == "markers":
            for c in (e.first - 1, e.last + 1):
                if 0 <= c < width and rows[e.y][c] not in ".W":
                    problems.append(f"{what}: its turn marker at column {c} falls on '{rows[e.y][c]}'")
    return problems


def turn_cells(enemies):
    """The layout cells of the turn markers: just beyond both ends of each "markers" extent."""
    return {(c, e.y) for e in enemies if e.kind.patrol == "markers" for c in (e.first - 1, e.last + 1)}


def enemy_objects(enemies, first_id):
    """The "enemies" layer's objects: each enemy as a point of its class, and before it the
    polyline of its waypoints (right end first), named by its waypoint fields. Returns the
    objects and the next free id."""
    objs, oid = [], first_id
    for e in enemies:
        mx, my = LEAD + e.last, TOP + e.y
        px = mx * TILE + TILE / 2
        # Standing: the origin `feet` below the ground line; hovering: the body fills the cell.
        py = (my + 1) * TILE + round(e.kind.feet * 100)
        if e.kind.patrol == "markers":
            # A little left of its cell's centre: a body as wide as the cell would already touch
            # the right-hand marker when it is created, and turn away from its stretch.
            px -= 4
        props = [prop(n, t, v) for n, (t, v) in e.kind.fields.items()]
        # World x of a layout column's centre: x = 0 is the left side of the layout's column 1.
        world_x = lambda c: round((c - 1) * UNIT + UNIT / 2, 2)
        props += [prop(f, "float", world_x(c)) for f, c in zip(e.kind.bounds, (e.first, e.last))]
        if e.kind.waypoint_fields:
            length = (e.last - e.first) * TILE
            objs.append({"id": oid, "name": "patrol", "type": "", "x": px, "y": py, "width": 0, "height": 0,
                         "rotation": 0, "visible": True, "polyline": [{"x": 0, "y": 0}, {"x": -length, "y": 0}]})
            props = [prop(f, "object", oid) for f in e.kind.waypoint_fields] + props
            oid += 1
        o = {"id": oid, "name": "", "type": e.kind.cls, "x": px, "y": py, "width": 0, "height": 0,
             "rotation": 0, "visible": True, "point": True}
        if props:
            o["properties"] = props
        objs.append(o)
        oid += 1
    return objs, oid


def run_up_problems(rows, width, height):
    """The floor route's jumps without a safe run-up, as texts naming the columns. The floor route
    is the floor row with what stands on it: runs of floor columns free of walls, pits, and walls
    or raised ground standing on the floor (a group of them is one obstacle, climbed as steps). Every obstacle needs
    RUN_UP plain columns of run before it (the start's run counts from the start), so a pit right
    after a wall or a wall right after a pit is refused; every zone must sit on ground."""
    problems = []
    floor, above = rows[height - 2], rows[height - 3]
    for y in range(height - 1):
        for x in range(width):
            if rows[y][x] in ZONE_TILE and rows[y + 1][x] not in SOLID:
                problems.append(f"zone '{rows[y][x]}' at column {x} hangs over no ground")
    kind = ["pit" if floor[x] not in SOLID else "wall" if above[x] in "W#" else "run" for x in range(width)]
    groups = []  # [kind, first column, last column]
    for x, k in enumerate(kind):
        if groups and groups[-1][0] == k:
            groups[-1][2] = x
        else:
            groups.append([k, x, x])
    start = above.find("@")
    for prev, (k, first, _) in zip(groups, groups[1:]):
        if k == "run":
            continue
        what = f"a {k} at column {first}"
        if prev[0] != "run":
            problems.append(f"{what}: right after a {prev[0]}, no run-up")
            continue
        begin = max(prev[1], start) if prev[1] <= start <= prev[2] else prev[1]
        if prev[2] - begin + 1 < RUN_UP:
            problems.append(f"{what}: only {prev[2] - begin + 1} column(s) of run-up")
        elif any(above[c] in "sm" for c in range(prev[2] - RUN_UP + 1, prev[2] + 1)):
            problems.append(f"{what}: sand or moss within {RUN_UP} columns before it")
    return problems


def prop(n, t, v):
    return {"name": n, "type": t, "value": v}


# The maps are written in the format of Debian's Tiled (1.8), so a save there keeps their meaning.
TILED_FORMAT, TILED_VERSION = "1.8", "1.8.2"


def layer_role(cls):
    """The layer property that gives a layer its role: a component of class `cls` on the layer
    object (Tiled 1.8 has no layer class and drops one on save; the game reads both)."""
    return prop("role", "string", cls)


def frame(rows, width):
    """The layout inside its lead-in, right end, sky and fill: a grid of characters, where
    "L"/"R" are the closing walls' cells, "^" a pit bottom's spike cell and "|"/":" the right
    and left camera markers. Returns the grid, its size, checkCamera and the origin in map pixels."""
    height = len(rows)
    floor_top = height - 2
    full_w = LEAD + width + RIGHT_GAP + RIGHT_WALL
    full_h = TOP + height + FILL
    grid = [["."] * full_w for _ in range(full_h)]
    for y in range(height):
        for x in range(width):
            grid[TOP + y][LEAD + x] = rows[y][x]
            # A wall's top block is stood on: ground, drawn as the wall's brick ("K").
            if rows[y][x] == "W" and (y == 0 or rows[y - 1][x] not in SOLID):
                grid[TOP + y][LEAD + x] = "K"
    # Lead-in and right end: floor, closing walls from the top of the map down to the floor.
    for x in list(range(LEAD)) + list(range(LEAD + width, full_w)):
        left = x < LEAD
        wall = x < LEFT_WALL if left else x >= LEAD + width + RIGHT_GAP
        for y in range(TOP + height):
            if y >= TOP + floor_top:
                grid[y][x] = "#"
            elif wall:
                grid[y][x] = "L" if left else "R"
    # Fill under the floor; pits (no floor in the layout's bottom row) stay open to spikes.
    for x in range(full_w):
        pit = grid[TOP + height - 1][x] not in SOLID
        for k in range(FILL):
            y = TOP + height + k
            if not pit:
                grid[y][x] = "#"
            elif k == FILL - 3:
                grid[y][x] = "^"
            elif k > FILL - 3:
                grid[y][x] = "#"
    # The origin: the left side of the layout's column 1, FLOOR_TOP_PX above the floor top.
    origin_col = LEAD + 1
    origin_x, origin_y = origin_col * TILE, (TOP + floor_top) * TILE + FLOOR_TOP_PX
    # Right end: the camera stops with WALL_IN_VIEW of the right wall on screen.
    wall_face = (LEAD + width + RIGHT_GAP - origin_col) * UNIT
    check_camera = round(wall_face + WALL_IN_VIEW - HALF_VIEW, 2)
    col_of = lambda wx: origin_col + int(wx // UNIT)
    for y in range(TOP + floor_top):
        # Markers go in the air of their columns: ground standing there stays ground.
        if grid[y][col_of(LEFT_MARKER_X)] == ".":
            grid[y][col_of(LEFT_MARKER_X)] = ":"
        # The right marker's column holds checkCamera: walking back left through it starts the
        # camera following again from where it stopped.
        if grid[y][col_of(check_camera) - 1] == ".":
            grid[y][col_of(check_camera) - 1] = "|"
    return ["".join(r) for r in grid], full_w, full_h, check_camera, origin_x, origin_y


def ground_tile(grid, x, y, w, h):
    """Autotiling of a ground cell by its neighbours (walls count as covering it from above)."""
    ground = lambda cx, cy: 0 <= cx < w and 0 <= cy < h and grid[cy][cx] in "#="
    covered = lambda cx, cy: cy < 0 or (0 <= cx < w and grid[cy][cx] in "#=WKLR")
    if y > 0 and grid[y - 1][x] in ZONE_TILE:
        return ZONE_TILE[grid[y - 1][x]]
    left, right = ground(x - 1, y) or x == 0, ground(x + 1, y) or x == w - 1
    if not covered(x, y - 1):
        if not left and not right:
            return T_BLOCK
        return T_TOP_LEFT if not left else T_TOP_RIGHT if not right else T_TOP
    if not left:
        return T_LEFT
    if not right:
        return T_RIGHT
    if y + 1 < h and not ground(x, y + 1) and grid[y + 1][x] not in "LR":
        return T_BOTTOM
    return T_FILL


def cell_tile(grid, layer, x, y, w, h):
    """The tile index of one cell in a tile layer, or None when the cell is empty there."""
    ch = grid[y][x]
    if layer == "ground":
        if ch == "K":
            return T_BRICK
        return ground_tile(grid, x, y, w, h) if ch in "#=" else None
    if layer == "walls":
        if ch == "W":
            return T_BRICK
        if ch == "L":
            return T_RIGHT if x + 1 < w and grid[y][x + 1] not in "L" else T_FILL
        if ch == "R":
            return T_LEFT if x > 0 and grid[y][x - 1] not in "R" else T_FILL
        return None
    if layer in ("sand", "moss", "ice"):
        return ZONE_TILE[layer[0]] if ch == layer[0] else None
    if layer == "cameraLeft":
        return T_BLOCK if ch == ":" else None
    if layer == "camera":
        return T_BLOCK if ch == "|" else None
    return None


def theme(name):
    return name[0] if name[0] in "CRSNDTHB" else "C"


# Each theme's sky, the colour the camera clears to behind the level (the map property "sky" of
# the level object; Tiled shows it as the map's background colour too). The meadow keeps the
# gameplay scene's own blue.
SKY = {"R": "#ff7fa6c8", "S": "#ffb4cde4", "N": "#ff141c40", "D": "#fff0c890",
       "T": "#ff86b8b0", "H": "#ff3a1410", "B": "#fff8cce0"}


def make_map(name, text):
    rows, width, height = grid_of(text)
    enemies, rows = take_enemies(name, rows, width, height)
    check(name, rows, width, height)
    problems = enemy_problems(enemies, rows, width, height)
    if problems:
        sys.exit(f"{name}: " + "; ".join(problems))
    turns = {(LEAD + x, TOP + y) for (x, y) in turn_cells(enemies)}
    extras = EXTRAS.get(name, [])
    # Cache marks name the cells whose objects (crates, fruit) are a stretch's cache.
    cache_cells = {(e.col, e.row) for e in extras if e.cls == "cache"}
    extras = [e for e in extras if e.cls != "cache"]
    problems = extra_problems(extras, rows, width, height)
    if problems:
        sys.exit(f"{name}: " + "; ".join(problems))
    turns |= {(LEAD + c, TOP + r) for e in extras for (c, r) in e.marks}
    grid, fw, fh, check_camera, origin_x, origin_y = frame(rows, width)
    layers, next_id = [], 1
    for lname, props, visible in TILE_LAYERS:
        data = []
        for y in range(fh):
            for x in range(fw):
                if lname == "turns":
                    t = T_BLOCK if (x, y) in turns and grid[y][x] not in SOLID else None
                else:
                    t = cell_tile(grid, lname, x, y, fw, fh)
                data.append(0 if t is None else t + 1)
        if not any(data):
            continue
        layers.append({"id": next_id, "name": lname, "type": "tilelayer", "x": 0, "y": 0, "width": fw,
                       "height": fh, "opacity": 1, "visible": visible, "data": data,
                       "properties": [prop(*p) for p in props]})
        next_id += 1
    obj_id = 1
    groups = {"objects": []}
    for y in range(height):
        for x in range(width):
            ch = rows[y][x]
            if ch in OBJECTS:
                cls, layer = OBJECTS[ch], "objects"
                # A level whose extras place its door (a boss's hidden exit) keeps 'D' for the checks only.
                if cls == "door" and any(e.cls == "door" for e in extras):
                    continue
            elif ch in GROUPS:
                cls, layer = "fruit", "object%02d" % (GROUPS.index(ch) + 1)
            else:
                continue
            mx, my = LEAD + x, TOP + y  # the cell in the framed map
            px = mx * TILE + TILE / 2
            # Two-tile-tall objects stand on the ground below their cell; the rest sit centred.
            py = my * TILE if cls in ("door", "checkPoint") else my * TILE + TILE / 2
            if cls == "playerStart":
                py = (my + 1) * TILE
            # Boxes hang from their point: a crate's top at the cell's top, a coin box filling it.
            if cls == "box1":
                py = my * TILE - 2
            if cls == "newBox":
                py = my * TILE - 4
            o = {"id": obj_id, "name": "", "type": cls, "x": px, "y": py, "width": 0, "height": 0,
                 "rotation": 0, "visible": True, "point": True}
            if (x, y) in cache_cells:
                o["name"] = "cache"
            groups.setdefault(layer, []).append(o)
            obj_id += 1
    # The pits' spikes: one "spikes" trap per cell of the pit bottom, resting on the ground there.
    for y in range(fh):
        for x in range(fw):
            if grid[y][x] == "^":
                groups.setdefault("traps", []).append(
                    {"id": obj_id, "name": "", "type": "spikes", "x": (x + 0.5) * TILE, "y": (y + 1) * TILE - 8,
                     "width": 0, "height": 0, "rotation": 0, "visible": True, "point": True})
                obj_id += 1
    extra_enemies, obj_id = extra_objects(extras, groups, obj_id)
    for lname in sorted(groups):
        layers.append({"id": next_id, "name": lname, "type": "objectgroup", "x": 0, "y": 0, "opacity": 1,
                       "visible": True, "draworder": "topdown", "objects": groups[lname]})
        next_id += 1
    # The enemy counter: enemies placed in this layer are its children.
    enemy_objs, obj_id = enemy_objects(enemies, obj_id)
    enemy_objs += extra_enemies
    layers.append({"id": next_id, "name": "enemies", "type": "objectgroup", "x": 0, "y": 0,
                   "opacity": 1, "visible": True, "draworder": "topdown", "objects": enemy_objs,
                   "properties": [layer_role("countBot")]})
    next_id += 1
    sky = SKY.get(theme(name))
    return {
        "type": "map", "version": TILED_FORMAT, "tiledversion": TILED_VERSION, "orientation": "orthogonal",
        "renderorder": "right-down", "infinite": False, "width": fw, "height": fh,
        "tilewidth": TILE, "tileheight": TILE, "nextlayerid": next_id, "nextobjectid": obj_id,
        **({"backgroundcolor": sky} if sky else {}),
        "properties": [prop("checkCamera", "float", check_camera),
                       prop("originX", "int", origin_x), prop("originY", "int", origin_y)]
                      + ([prop("sky", "color", sky)] if sky else []),
        # The theme's tileset: the level name's first letter (C meadow, R rocky hills, ...); the
        # fallback level L00 wears the meadow.
        "tilesets": [{"firstgid": 1, "name": "tiles_" + theme(name), "tilewidth": TILE, "tileheight": TILE,
                      "tilecount": 16, "columns": 8, "margin": 0, "spacing": 0,
                      "image": "../art/tiles/tiles_" + theme(name) + ".png",
                      "imagewidth": 8 * TILE, "imageheight": 2 * TILE}],
        "layers": layers,
    }


def compact_data(block):
    nums = re.findall(r"\d+", block)
    return '"data": [' + ",".join(nums) + "]"


def write_map(out, name, text):
    """Writes the level `name` from its layout into the folder `out`, its placed objects as points
    (tools/tiled_objects.py turns them into icon tiles for Tiled)."""
    path = os.path.join(out, name + ".tmj")
    text_out = json.dumps(make_map(name, text), indent=1)
    # Tile data on one line per layer, so the file stays short.
    text_out = re.sub(r'"data": \[[\d,\s]*\]', lambda mt: compact_data(mt.group(0)), text_out)
    with open(path, "w") as f:
        f.write(text_out + "\n")
    print("wrote", name + ".tmj")


def add_terrain(name, parts, before_door):
    """Puts terrain stretches (course parts) into the layout of `name` `before_door` columns before
    its door, with the extras they place."""
    rows, width, height = grid_of(LEVELS[name])
    col = rows[height - 3].rfind("D") - before_door
    for stretch, place in parts:
        LEVELS[name] = insert_columns(LEVELS[name], col, stretch)
        EXTRAS.setdefault(name, []).extend(place(col) if place else [])
        col += len(stretch[0])


# The meadow's levels (laid out as text above) get their terrain before the door.
MEADOW_TERRAIN = ["C%02d" % k for k in range(9)]


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content", "levels")
    os.makedirs(out, exist_ok=True)
    for name, (col, stretch) in WIDER.items():
        LEVELS[name] = insert_columns(LEVELS[name], col, stretch)
    for name in MEADOW_TERRAIN:
        # Level 1's hills come after its last pit and leave a long run of open ground before the
        # door, where the camera's right end is met on flat ground.
        add_terrain(name, terrain_for(name), before_door=28 if name == "C00" else 4)
    # C09: terrain and a checkpoint on open ground between the last traps and the arena wall
    # (column 143 of the widened layout), the arena moved on by their width.
    parts = terrain_for("C09") + [(rest(), None)]
    width = sum(len(stretch[0]) for stretch, _ in parts)
    col = 141
    for stretch, place in parts:
        LEVELS["C09"] = insert_columns(LEVELS["C09"], col, stretch)
        EXTRAS["C09"] += place(col) if place else []
        col += len(stretch[0])
    EXTRAS["C09"] = [e for e in EXTRAS["C09"] if e.col < 141 or e.layer != "boss" and e.key not in
                     ("bossDoor",) and e.cls != "raycastBoss"] + boss_arena(148 + width)
    for name, text in LEVELS.items():
        EXTRAS.setdefault(name, []).append(backdrop(theme(name)))
        write_map(out, name, text)


if __name__ == "__main__":
    main()
