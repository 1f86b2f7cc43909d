# The boss arenas (run by tools/make_levels.py in its namespace, so section(), Extra, wx(), pad()
# and the tables are at hand). Every boss level closes with arena(): one shape for all four kinds,
# because the bosses share their rules and what makes a fight fair is the same for each.
#
# Why this shape. From the floor a player cannot stomp the thrower, the dragon or the king kong:
# the double jump's top (about 1.2 units) stays below their heads (1.23 and 1.54 units), so a
# player who meets them on the floor can only lose a heart. A stomp comes from above, so the
# fight is held from above: the player stands on a high perch and a walkway over the boss's run.
# The boss waits under a gap of the walkway; its detector looks along the walkway at a player's
# chest height from that gap's edge, so a player who walks on and drops in wins at once, and one
# who misses is fought up there (the boss runs to the player's side and back under the gaps). The walkway is a roof
# between the boss and the player: throws, stings and fire balls from the floor meet its underside
# (only a player standing at a gap's edge is open to them), and the king kong's thorns never reach
# it. A player drops through a gap onto the boss's head as it passes below. A player who falls to
# the floor unseen by the detector gets back up by the launch pad at the foot of the perch, or by
# the stairs at the right end, which also lead to the door its death opens.
#
# Columns from the stretch's left:
#   0-2    floor (the run-up)
#   3-16   stairs up in one-tile steps
#   17-20  the perch (ARENA_HEIGHTS) with the checkpoint
#   21     a one-tile block at the perch's foot with the launch pad on it (the block keeps the
#          boss off the pad, and a player on the floor hops onto it)
#   22-46  the boss's floor. The boss runs between its ends (turn markers at 25 and 44); a run
#          that ends leaves it sliding (nothing brakes it) until it rests against the block or
#          against the first step at the right end. Over the floor the walkway, level with the
#          perch: pieces 23-24, 27-29, 32-34, 37-39 and 42-44 with two-column gaps (and a
#          two-column shaft over the launch pad at 21-22, jumped from the perch), so wherever the
#          boss stands a gap is over its head or next to it, and at both its resting places a
#          piece's end stands over its head; it waits under the gap at 30-31.
#   47-60  stairs up again
#   61-66  the plateau at the perch's height, the door at 63 (hidden until the boss dies)
ARENA_WIDTH = 67
# The height of the perch, the walkway and the plateau in tiles, by the boss's height: the
# walkway's underside stands just over the boss's head (the thrower and the dragon 1.23 units
# tall, the scorpion 0.95, the king kong 1.54), so the boss passes under it but can never rise
# there, while a player up on it still sees the arena floor. The dragon's head is round (a
# stomp must land near its middle), so its walkway is a tile higher: a longer fall to steer in.
ARENA_HEIGHTS = {"boss": 5, "Dragon": 6, "bossScorpion": 5, "bossKingKong": 6}
ARENA_WALKWAY = ((23, 2), (27, 3), (32, 3), (37, 3), (42, 3))  # its pieces: first column, width
ARENA_WAIT = 30           # the left column of the gap the boss waits under
ARENA_RUN = (24, 45)      # the columns of the boss's run targets
ARENA_PERCH = 17          # the perch's first column


def arena_rows(height):
    """The arena's layout rows (12 strings of ARENA_WIDTH) with the perch `height` tiles high."""
    climb = [1 + k * height // 14 for k in range(14)]
    h = [0] * 3 + climb + [height] * 4 + [1] + [0] * 25 + climb + [height] * 6
    grid = [["."] * ARENA_WIDTH for _ in range(12)]
    for x, ground in enumerate(h):
        for y in range(10 - ground, 12):
            grid[y][x] = "#"
    walkway_row = 10 - height
    for first, width in ARENA_WALKWAY:
        for x in range(first, first + width):
            grid[walkway_row][x] = "="
    grid[walkway_row - 1][ARENA_PERCH] = "C"
    grid[walkway_row - 1][63] = "D"
    return ["".join(r) for r in grid]


# The boss of each kind: its class, the detector's class and its field naming the boss, the names
# and the boss's own fields.
ARENA_KINDS = {
    "thrower": ("boss", "raycastBoss", "Boss", "boss", {"timeMove": 5.0, "timeFire": 1.1}),
    "first": ("boss", "raycastBoss", "Boss", "boss", {"timeMove": 6.0, "bossFirst": True}),
    "kong": ("bossKingKong", "raycastBoss", "Boss", "kong", {"timeMove": 4.0}),
    "scorpion": ("bossScorpion", "raycastBoss", "Boss", "boss", {"timeMove": 4.0}),
    "dragon": ("Dragon", "raycastDragon", "dragon", "dragon", {"timeMove": 5.0, "isStart": False}),
    "water": ("Dragon", "raycastDragon", "dragon", "dragon", {"timeMove": 5.0, "isStart": True}),
}


def arena(kind):
    """The closing stretch of a boss level as a course part (its rows and the function placing
    the boss, its detector, the launch pad and the hidden door by the stretch's first column)."""
    cls, detector, ref, key, fields = ARENA_KINDS[kind]
    height = ARENA_HEIGHTS[cls]
    stretch = arena_rows(height)
    walkway_row = 10 - height

    def place(c):
        left, right = c + ARENA_RUN[0], c + ARENA_RUN[1]
        door_col = c + 63
        name = "dragon" if cls == "Dragon" else "boss"
        return [
            Extra("door", door_col, walkway_row - 1, "objects", up=TILE, key=key + "Door", hidden=True),
            # It waits under the walkway's middle gap, where a player walking it can drop on it.
            Extra(cls, c + ARENA_WAIT + 1, 9, "boss", key=key, name=name, refs={"dorr": key + "Door"},
                  marks=((left + 1, 9), (right - 1, 9)), dx=-TILE // 2,
                  props={"vtLeft": wx(left), "vtRight": wx(right), **fields}),
            # At chest height of a player on the walkway, on the piece before the boss's gap: the
            # boss waits under its gap until a player comes to its edge (one who drops in at once
            # wins there), then fights a player anywhere right of it. Looking past the door.
            Extra(detector, c + ARENA_WAIT - 1, walkway_row - 1, "sensors", up=15, name="detector", refs={ref: key},
                  props={"vtRight": wx(c + ARENA_WIDTH - 1 + RIGHT_GAP)}),
            # Back up to the perch from the floor: thrown straight up at the perch's foot.
            Extra("trampomline", c + 21, 8, props={"forces": 13.0}),
        ]
    return stretch, place


# Every boss level laid out by course() gets one terrain stretch of its theme before the
# checkpoint that leads into its arena. C09, the first boss's level, keeps its own layout and its
# ledge arena (tools/make_levels.py, boss_arena()): its thrower has three hit points, and a run
# that only holds right (the replay search) cannot turn back for the second and third stomp.
WITH_TERRAIN |= {t + "09" for t in "RSNDTHB"}
