# ---- the temple stones (T00-T08): stone terraces and stairs, traps in the halls, the kinds of every
# earlier theme met together; longer runs than the desert's, each level around one idea ----------
#
# Run by tools/make_levels.py in its own namespace: course(), section(), start(), rest(), door(),
# pad(), charger(), Extra, wx, WIND, CHAIN, GHOST and BAT are the generator's.


def temple(width, pits=(), walls=(), rows=None):
    """A stretch of section() with stone blocks standing on its floor: each wall is (first, last,
    height) in columns from the stretch's left and rows of stone (1 to 3); their tops are ground."""
    out = [list(r) for r in section(width, pits, rows)]
    for first, last, height in walls:
        for x in range(first, last + 1):
            for y in range(10 - height, 10):
                out[y][x] = "W"
    return ["".join(r) for r in out]


def saw_slot(col, speed=1.3):
    return Extra("sawMove", col, 9, path=[(0, 0), (-3, 0)], props={"speed": speed})


def saw_pit(col, speed=1.4):
    return Extra("sawMove", col, 9, at="cell", path=[(0, 0), (0, 4)], props={"speed": speed})


def head_pit(cls, col, speed):
    return Extra(cls, col, 10, at="cell", path=[(0, 0), (0, 3)], props={"speed": speed, "horizontal": False})


def head_slide(cls, col, speed):
    return Extra(cls, col, 9, up=17, path=[(0, 0), (-3, 0)], props={"speed": speed, "horizontal": True})


def fire(col, time=0.6, row=9):
    return Extra("fire", col, row, up=6, props={"time": time})


def grey_ride(col, speed=1.2, time=0.4):
    return Extra("grey", col, 9, "platforms", up=-12, path=[(0, 0), (2, 0)], props={"speed": speed, "time": time})


def brown_ride(col, key, speed=0.7):
    return [Extra("brown", col, 9, "platforms", up=-32, dx=16, refs={"nextPost": key}, props={"speed": speed}),
            Extra("", col + 1, 9, "platforms", up=-32, dx=16, key=key)]


def sky_cache(col, fruit_cols=(1, 2, 3)):
    """A launch pad at `col` throwing the player high above the screen's top, to a trail of fruit
    up there and a secret cache of fruit at the top of the throw."""
    return [Extra("trampomline", col, 9, props={"forces": 18.0}),
            *[pad("fruist", col + x, -6) for x in range(5)],
            *row_of("fruit", [col + x for x in fruit_cols], -8, layer="objects", at="cell")]


def crate(col, row, hits=1):
    """An item crate broken by `hits` head-butts from below."""
    return Extra("box1", col, row, "objects", at="cell", up=18, props={"n": hits})


# T00 the temple gate: stone stairs climbed and come down again, with walkers up on the terraces
# (a mushroom, then a pig, then a rock whose halves stay up there, and a pig on the highest
# terrace last), fire on the landings and crates hanging over the terraces' tops.
course("T00", [
    (start(24, {8: "..........ooo"}), None),
    (temple(26, walls=[(8, 8, 1), (9, 16, 2), (17, 17, 1)], rows={7: "...........----M", 4: ".............aaa"}), None),
    (section(24, rows={9: "......------P"}), None),
    (rest(), None),
    (temple(36, walls=[(6, 6, 1), (7, 7, 2), (8, 18, 3), (19, 19, 2), (20, 20, 1)],
            rows={6: "..........------P", 2: ".............B"}), lambda c: [fire(c + 28, 0.6)]),
    (section(30, pits=(8, 9, 10, 22, 23, 24), rows={9: "..............----S", 6: "........$$$"}), lambda c: [
        Extra("spikedBall", c + 9, 11, at="cell"), Extra("spikedBall", c + 23, 11, at="cell")]),
    (rest(), lambda c: [pad("addHeart", c + 4, 7)]),
    (temple(40, walls=[(5, 5, 1), (6, 16, 2), (17, 17, 1), (26, 26, 1), (27, 27, 2), (28, 34, 3)],
            rows={7: ".........----R", 6: "............................---R", 3: "..........Q.............................",
                  4: "...........................bbb"}), None),
    (section(26, pits=(6, 7, 8), rows={9: "..............------M"}), lambda c: [fire(c + 12, 0.5)]),
    (rest(), lambda c: [pad("duoc", c + 4, 7)]),
    (temple(36, walls=[(6, 6, 1), (7, 7, 2), (8, 20, 3), (21, 21, 2), (22, 22, 1)],
            rows={6: "............-----P", 2: "..............Q"}), lambda c: [fire(c + 28, 0.5), crate(c + 31, 6)]),
    (door(), None),
])

# T01 the falling halls: floors that give way under the rider (fan platforms in the pits), one-way
# stone floors jumped up through to a ledge under breakable blocks, spike heads rising in the pits,
# a bunny hopping between falling floors, bricks over a hall, and after a checkpoint falling floors
# between a spike head and a stone head with blocks over the run between them.
course("T01", [
    (start(24, {8: "..........ooo"}), lambda c: [
        Extra("coulds", c + 6, 1, "platforms", at="cell", props={"vtfDau": wx(c + 6), "speed": 0.5}),
        Extra("hP", c + 70, 1, "platforms", at="cell")]),
    (section(24, pits=(8, 9, 10), rows={6: "........aaa"}), lambda c: [Extra("fan", c + 9, 9, up=-16, props={"timeFall": 1.2})]),
    (section(28, rows={6: "...............=====", 5: "...............ooooo"}), lambda c: [
        *row_of("solFake", (c + 8, c + 9, c + 10), 7), *row_of("blocks", (c + 16, c + 17, c + 18), 2, at="cell")]),
    (rest(), None),
    (section(34, pits=(6, 7, 8, 20, 21, 22), rows={9: "............----Y", 5: "...........$$$"}), lambda c: [
        head_pit("spikeHead", c + 7, 2.4), Extra("fan", c + 21, 9, up=-16, props={"timeFall": 1.0})]),
    (rest(), lambda c: [pad("addHeart", c + 4, 7)]),
    (section(40, pits=(6, 7, 8, 16, 17, 18, 28, 29, 30), rows={9: "......................--Y"}), lambda c: [
        Extra("fan", c + 7, 9, up=-16, props={"timeFall": 1.0}), head_pit("spikeHead", c + 17, 2.6),
        Extra("fan", c + 29, 9, up=-16, props={"timeFall": 0.9}),
        *row_of("newB", (c + 11, c + 12, c + 13), 5, layer="objects", at="cell")]),
    (section(30, rows={6: "..................=====", 5: "..................bbbbb"}), lambda c: [
        *row_of("solFake", (c + 12, c + 13, c + 14), 7), head_slide("rockHead", c + 8, 1.6)]),
    (rest(), lambda c: [pad("duoc", c + 4, 7)]),
    (section(40, pits=(6, 7, 8, 18, 19, 20, 30, 31, 32), rows={9: "............--Y", 6: "..........$$$"}), lambda c: [
        head_pit("spikeHead", c + 7, 2.6), Extra("fan", c + 19, 9, up=-16, props={"timeFall": 0.8}),
        head_pit("rockHead", c + 31, 2.8), *row_of("blocks", (c + 24, c + 25, c + 26), 3, at="cell")]),
    (door(), None),
])

# T02 the frozen shrine: long ice runs that carry the player on into saws (a saw in its slot after
# the first run, saws rising in pits across the ice), a slime and a snail on the ice, a blue bird
# over the shrine's hall, a turtle waiting at the end of a long slide, and two saw pits reached
# across the ice after the last checkpoint.
course("T02", [
    (start(24, {8: "..........ooo"}), None),
    (section(28, rows={9: "..iiiiiiiiiiiiiiii", 7: ".......aaaa"}), lambda c: [saw_slot(c + 24, 1.3)]),
    (section(26, pits=(14, 15, 16), rows={9: "..iiiiiiiiiii", 6: "..............bbb"}), lambda c: [saw_pit(c + 15, 1.3)]),
    (rest(), lambda c: [pad("iceBullectBonus", c + 4, 7)]),
    (section(34, rows={9: "..iiiiiiiiiiiiiii------S"}), lambda c: [
        Extra("blueBird", c + 12, 5, "enemies", at="cell", props={"vt": wx(c + 8), "vt1": wx(c + 16), "time1": 2.5}),
        Extra("blueBirdTurnRight", c + 8, 5, "platforms", at="cell"),
        Extra("blueBirdTurnLeft", c + 16, 5, "platforms", at="cell")]),
    (section(32, pits=(8, 9, 10, 22, 23, 24), rows={9: "...........iiiiiiii", 6: "..........$$$"}), lambda c: [
        saw_pit(c + 9, 1.4), saw_pit(c + 23, 1.5)]),
    (rest(), None),
    (section(36, pits=(20, 21, 22), rows={9: "..iiiiii..------N.........iiiiii"}), lambda c: [
        Extra("chainRotate", c + 24, 3, at="cell", props=CHAIN)]),
    (section(30, rows={9: "..iiiiiiiiiiiiiii.....T"}), lambda c: [saw_slot(c + 14, 1.5)]),
    (rest(), None),
    (section(34, pits=(12, 13, 14, 26, 27, 28), rows={9: "..iiiiiiiii.......iiiiiii", 6: "...............aa"}), lambda c: [
        saw_pit(c + 13, 1.6), saw_pit(c + 27, 1.6)]),
    (door(), None),
])

# T03 the wind temple: side wind from the first hall, a duck hopping in the gusts, a launch pad to
# a fruit cache high over the roof, arrows and fans carrying jumps over pits, a bunny on the sand
# where the wind drops, and a last gust and arrow over two pits with a duck between them.
course("T03", [
    (start(24, {8: "..........ooo"}), None),
    (section(26, rows={7: "..........aaaa"}), lambda c: [Extra("blueFan", c + 5, 9, props=WIND)]),
    (section(26, rows={9: "........------Z"}), lambda c: [Extra("blueFan", c + 3, 9, props=WIND)]),
    (rest(), None),
    (section(30), lambda c: sky_cache(c + 6)),
    (section(30, pits=(10, 11, 12), rows={5: "..........$$$"}), lambda c: [
        Extra("blueFan", c + 3, 9, props=WIND), Extra("arrow", c + 9, 8, at="cell", props={"forces": 11.0})]),
    (rest(), lambda c: [pad("energy", c + 4, 7)]),
    (section(40, pits=(8, 9, 10, 26, 27, 28), rows={9: "..............------Z", 6: ".............bbb"}), lambda c: [
        Extra("blueFan", c + 3, 9, props=WIND), Extra("arrow", c + 25, 8, at="cell", props={"forces": 11.0}),
        Extra("blueFan", c + 32, 9, props=WIND)]),
    (section(30, rows={9: "..ssssss........-----Y"}), lambda c: [Extra("blueFan", c + 10, 9, props=WIND)]),
    (rest(), lambda c: [pad("duoc", c + 4, 7)]),
    (section(36, pits=(10, 11, 12, 24, 25, 26), rows={9: "................----Z", 5: "...........$$$"}), lambda c: [
        Extra("blueFan", c + 3, 9, props=WIND), Extra("arrow", c + 9, 8, at="cell", props={"forces": 11.0}),
        Extra("blueFan", c + 30, 9, props=WIND)]),
    (door(), None),
])

# T04 the guards' corridor: chargers waiting in the halls between the stone blocks (a rino, a gaw,
# a chameleon, a rino again, a gaw again), plants on the terraces shooting down the halls, trunks
# on the floor and up on a terrace, and fire before the last terrace.
course("T04", [
    (start(24, {8: "..........ooo"}), None),
    (section(30, rows={6: "...........aaa"}), lambda c: charger("rino", 0, c + 6, c + 14, "rinoT4a")),
    (temple(28, walls=[(10, 18, 2)], rows={7: "..............L", 5: "...........$$$"}), None),
    (rest(), lambda c: [pad("infiniteBullect", c + 4, 7)]),
    (section(32, pits=(22, 23, 24)), lambda c: [*charger("gaw", 1, c + 4, c + 12, "gawT4"), fire(c + 17, 0.6)]),
    (section(34, rows={9: "....------U"}), lambda c: charger("chameleon", 4, c + 20, c + 28, "chamT4")),
    (rest(), lambda c: [pad("addHeart", c + 4, 7)]),
    (temple(40, pits=(32, 33, 34), walls=[(6, 14, 2)], rows={7: ".......-----U", 4: "........bbb"}), lambda c: [
        *charger("rino", 0, c + 18, c + 27, "rinoT4b")]),
    (rest(), lambda c: [pad("iceBullectBonus", c + 4, 7)]),
    (temple(36, walls=[(20, 28, 2)], rows={7: "........................L"}), lambda c: [
        *charger("gaw", 1, c + 4, c + 12, "gawT4b"), fire(c + 16, 0.5)]),
    (door(), None),
])

# T05 the sky bridge: a ride over every pit (grey platforms, brown planks, falling fan platforms),
# a cloud drifting overhead, and something flying over the landings: bees, bats under ledges,
# ghosts; the last stretches after a checkpoint put three and two rides in a row.
course("T05", [
    (start(24, {8: "..........ooo"}), lambda c: [
        Extra("coulds", c + 8, 1, "platforms", at="cell", props={"vtfDau": wx(c + 8), "speed": 0.6}),
        Extra("hP", c + 80, 1, "platforms", at="cell")]),
    (section(26, pits=(8, 9, 10), rows={6: "...............------E"}), lambda c: [grey_ride(c + 8, 1.1, 0.5)]),
    (section(26, pits=(8, 9, 10), rows={5: "..............=====", 4: "..............aaaaa"}), lambda c: [
        *brown_ride(c + 8, "sinkT5a"), Extra("bat", c + 16, 5, "enemies", up=-54, props=BAT)]),
    (rest(), None),
    (section(28, pits=(8, 9, 10, 18, 19, 20), rows={6: "..........$$$"}), lambda c: [
        Extra("fan", c + 9, 9, up=-16, props={"timeFall": 1.2}), grey_ride(c + 18),
        Extra("ghost", c + 16, 4, "enemies", at="cell", path=[(0, 0), (-5, 0)], props=GHOST)]),
    (rest(), lambda c: [pad("duoc", c + 4, 7)]),
    (section(44, pits=(6, 7, 8, 16, 17, 18, 30, 31, 32), rows={6: "......................----E"}), lambda c: [
        grey_ride(c + 6, 1.2, 0.4), *brown_ride(c + 16, "sinkT5b", 0.8),
        Extra("fan", c + 31, 9, up=-16, props={"timeFall": 1.0})]),
    (section(26, pits=(14, 15, 16), rows={5: "...........=====", 4: "...........ccccc"}), lambda c: [
        Extra("bat", c + 13, 5, "enemies", up=-54, props={**BAT, "speed": 1.7}), grey_ride(c + 14, 1.3, 0.3)]),
    (rest(), lambda c: [pad("energy", c + 4, 7)]),
    (section(40, pits=(6, 7, 8, 18, 19, 20, 30, 31, 32), rows={5: "..........=====", 6: "......................$$$"}), lambda c: [
        Extra("fan", c + 7, 9, up=-16, props={"timeFall": 0.9}), *brown_ride(c + 18, "sinkT5c", 0.9),
        Extra("bat", c + 12, 5, "enemies", up=-54, props=BAT), grey_ride(c + 30, 1.3, 0.3)]),
    (section(34, pits=(8, 9, 10, 22, 23, 24), rows={6: "..............----E"}), lambda c: [
        grey_ride(c + 8, 1.2, 0.4), Extra("ghost", c + 30, 4, "enemies", at="cell", path=[(0, 0), (-5, 0)], props=GHOST),
        Extra("fan", c + 23, 9, up=-16, props={"timeFall": 0.8})]),
    (door(), None),
])

# T06 the sand vault: sand and moss slowing the run, crates and coin boxes hiding items, stone
# heads falling in the pits, a radish and a turtle in the vault, a launch pad to a fruit cache over
# the roof, a rock on the moss, and a stone-head pit after a sand patch before the door.
course("T06", [
    (start(24, {8: "..........ooo"}), None),
    (section(28, rows={9: "..ssssssssss", 6: "..............B....Q"}), None),
    (section(26, pits=(10, 11, 12), rows={9: "..mmm.", 6: "..........aaa"}), lambda c: [head_pit("rockHead", c + 11, 2.2)]),
    (rest(), None),
    (section(30, rows={7: "........------H", 9: "....................T"}), None),
    (section(30), lambda c: sky_cache(c + 6)),
    (rest(), lambda c: [pad("energy", c + 4, 7)]),
    (section(36, pits=(8, 9, 10, 24, 25, 26), rows={7: "..............-----H", 9: "..sss", 5: "...............B"}), lambda c: [
        head_pit("rockHead", c + 9, 2.4), head_pit("rockHead", c + 25, 2.6)]),
    (section(30, rows={9: "..mmm...........------R", 6: "....B..Q"}), lambda c: [crate(c + 26, 6, hits=2)]),
    (section(28, pits=(14, 15, 16), rows={9: "..ssssss", 6: "......Q....B"}), lambda c: [head_pit("rockHead", c + 15, 2.6)]),
    (door(), None),
])

# T07 the haunted galleries: flyers over every stretch: a skull bouncing in its cage, a chicken
# hovering before a pit under a swinging chain, a bat over a mushroom, a ghost between spiked
# pits, a bee and a blue bird over two pits, then a snail, a chicken and a second skull cage, and a
# bat, a ghost and a chain over the last spiked pits.
course("T07", [
    (start(24, {8: "..........ooo"}), None),
    (section(28, rows={7: "..........aaa"}), lambda c: [
        Extra("skull", c + 12, 3, "enemies", at="cell", props={"dirX": -1.0, "dirY": 1.0},
              marks=[(x, r) for x in (c + 8, c + 16) for r in (2, 3, 4)])]),
    (section(26, pits=(16, 17, 18)), lambda c: [
        Extra("chicken", c + 8, 6, "enemies", at="cell"), Extra("chainRotate", c + 17, 3, at="cell", props=CHAIN)]),
    (rest(), None),
    (section(30, rows={5: "..........=====", 9: "...................------M"}), lambda c: [
        Extra("bat", c + 12, 5, "enemies", up=-54, props=BAT)]),
    (section(32, pits=(8, 9, 10, 22, 23, 24), rows={6: "...............$$$"}), lambda c: [
        Extra("ghost", c + 18, 5, "enemies", at="cell", path=[(0, 0), (-5, 0)], props=GHOST),
        Extra("spikedBall", c + 9, 11, at="cell"), Extra("spikedBall", c + 23, 11, at="cell"),
        Extra("chainRotate", c + 23, 3, at="cell", props={**CHAIN, "moveSpeed": 70.0})]),
    (rest(), lambda c: [pad("addHeart", c + 4, 7)]),
    (section(40, pits=(10, 11, 12, 28, 29, 30), rows={6: "................------E"}), lambda c: [
        Extra("blueBird", c + 32, 5, "enemies", at="cell", props={"vt": wx(c + 27), "vt1": wx(c + 37), "time1": 2.5}),
        Extra("blueBirdTurnRight", c + 27, 5, "platforms", at="cell"),
        Extra("blueBirdTurnLeft", c + 37, 5, "platforms", at="cell"),
        Extra("chainRotate", c + 29, 3, at="cell", props=CHAIN)]),
    (rest(), lambda c: [pad("duoc", c + 4, 7)]),
    (section(36, pits=(20, 21, 22), rows={9: "....------N"}), lambda c: [
        Extra("skull", c + 26, 3, "enemies", at="cell", props={"dirX": 1.0, "dirY": -1.0},
              marks=[(x, r) for x in (c + 22, c + 30) for r in (2, 3, 4)]),
        Extra("chicken", c + 15, 6, "enemies", at="cell"), Extra("spikedBall", c + 21, 11, at="cell")]),
    (section(34, pits=(8, 9, 10, 24, 25, 26), rows={5: "..............=====", 6: "...................$$$"}), lambda c: [
        Extra("bat", c + 16, 5, "enemies", up=-54, props={**BAT, "speed": 1.7}),
        Extra("ghost", c + 30, 5, "enemies", at="cell", path=[(0, 0), (-4, 0)], props={**GHOST, "speed": 0.9}),
        Extra("chainRotate", c + 9, 3, at="cell", props=CHAIN)]),
    (door(), None),
])

# T08 the inner sanctum: the temple's longest run, every stretch holding three things at once:
# stairs with a walker and fire behind them, ice into a saw pit and a sinking plank with a slime
# between, a rino and a bunny in the wind, a spike head under a bee on the sand, a chameleon and a
# brown plank after a terrace, a falling floor under a bat, then after a last checkpoint a slime up
# on a terrace, a bunny and a ghost before a stone-head pit, and ice into a saw pit, a falling floor
# and a fire.
course("T08", [
    (start(24, {8: "..........ooo"}), None),
    (temple(30, walls=[(6, 6, 1), (7, 14, 2), (15, 15, 1)], rows={7: "..........---M", 4: "..........aaa"}), lambda c: [
        fire(c + 20, 0.5), Extra("chainRotate", c + 25, 3, at="cell", props=CHAIN)]),
    (section(32, pits=(8, 9, 10, 22, 23, 24), rows={9: "..iiii........----S"}), lambda c: [
        saw_pit(c + 9, 1.5), *brown_ride(c + 22, "sinkT8a", 0.8)]),
    (rest(), None),
    (section(34, rows={9: "......................-----Y"}), lambda c: [
        *charger("rino", 0, c + 4, c + 12, "rinoT8"), Extra("blueFan", c + 17, 9, props=WIND)]),
    (section(32, pits=(10, 11, 12), rows={9: "..ssss", 6: "................-----E"}), lambda c: [
        head_pit("spikeHead", c + 11, 2.6), fire(c + 26, 0.7)]),
    (rest(), lambda c: [pad("addHeart", c + 4, 7)]),
    (temple(40, pits=(32, 33, 34), walls=[(6, 6, 1), (7, 16, 2), (17, 17, 1)], rows={7: "..........-----P", 3: "...........B"}), lambda c: [
        *charger("chameleon", 4, c + 21, c + 28, "chamT8"), *brown_ride(c + 32, "sinkT8", 0.8)]),
    (section(30, pits=(8, 9, 10), rows={5: "...............=====", 9: "..iiii"}), lambda c: [
        Extra("fan", c + 9, 9, up=-16, props={"timeFall": 0.9}), Extra("bat", c + 17, 5, "enemies", up=-54, props=BAT),
        saw_slot(c + 26, 1.6)]),
    (rest(), lambda c: [pad("energy", c + 4, 7)]),
    (temple(40, pits=(30, 31, 32), walls=[(6, 6, 1), (7, 15, 2), (16, 16, 1)],
            rows={7: "..........----S", 9: "......................--Y", 5: "...........$$$"}), lambda c: [
        head_pit("rockHead", c + 31, 2.8),
        Extra("ghost", c + 26, 4, "enemies", at="cell", path=[(0, 0), (-5, 0)], props=GHOST)]),
    (section(34, pits=(8, 9, 10, 24, 25, 26), rows={9: "..iiii", 6: "..............-----E"}), lambda c: [
        saw_pit(c + 9, 1.6), Extra("fan", c + 25, 9, up=-16, props={"timeFall": 0.8}), fire(c + 30, 0.6)]),
    (door(), None),
])
