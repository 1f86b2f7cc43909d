# ---- the lava caves (H00-H08): longer runs past the desert's, two or three kinds in every stretch --
# Run by tools/make_levels.py in its own namespace: course(), section(), start(), rest(), door(),
# pad(), charger(), Extra, row_of, wx and the tables WIND, CHAIN, BAT and GHOST come from there.
# The caves' boss level (H09) is laid out in tools/levels/H09.py.

HOT_WIND = {**WIND, "timeFanOn": 4.5}
FAST_CHAIN = {**CHAIN, "moveSpeed": 70.0}


def fire(col, time):
    return Extra("fire", col, 9, up=6, props={"time": time})


def pit_head(cls, col, speed):
    """A spike or stone head rising out of a pit and falling back into it."""
    return Extra(cls, col, 10, at="cell", path=[(0, 0), (0, 3)], props={"speed": speed, "horizontal": False})


def slide_head(cls, col, speed):
    """A spike or stone head sliding to and fro over three cells of open ground."""
    return Extra(cls, col, 9, up=17, path=[(0, 0), (-3, 0)], props={"speed": speed, "horizontal": True})


def slot_saw(col, speed):
    return Extra("sawMove", col, 9, path=[(0, 0), (-3, 0)], props={"speed": speed})


def pit_saw(col, speed):
    return Extra("sawMove", col, 9, at="cell", path=[(0, 0), (0, 4)], props={"speed": speed})


def plank(col, key, speed):
    """A brown plank over the pit starting at `col`, sinking under its rider to its end point."""
    return [Extra("brown", col, 9, "platforms", up=-32, dx=16, refs={"nextPost": key}, props={"speed": speed}),
            Extra("", col + 1, 9, "platforms", up=-32, dx=16, key=key)]


def ride(col, speed, time):
    """A grey slab riding to and fro over the pit starting at `col`."""
    return Extra("grey", col, 9, "platforms", up=-12, path=[(0, 0), (2, 0)], props={"speed": speed, "time": time})


def falling(col, time):
    """A fan platform in a pit's middle that drops a while after its rider lands."""
    return Extra("fan", col, 9, up=-16, props={"timeFall": time})


def bat(col, speed=1.5, time=1.1):
    return Extra("bat", col, 5, "enemies", up=-54, props={"speed": speed, "lineOfSize": 1.6, "time": time})


def sky_cache(c, pad_col):
    """A launch pad at `pad_col` throwing the player up to fruit hung far above the screen's top."""
    return [Extra("trampomline", pad_col, 9, props={"forces": 18.0}),
            *[pad("fruist", pad_col + x, -6) for x in range(5)],
            *row_of("fruit", [pad_col + x for x in (1, 2, 3)], -8, layer="objects", at="cell")]


# H00 fire jets: a fire tile alone on open ground, a mushroom and crates, then fires in a row
# burning one after another, fires before and between the lava pits with spiked balls in them,
# a launch pad to a fruit cache high over the cave's roof, and a spiked pit between two fires.
course("H00", [
    (start(24, {8: "..........ooo"}), None),
    (section(24), lambda c: [fire(c + 12, 0.5)]),
    (section(26, rows={9: "......------M", 6: "...............B.....Q"}), None),
    (rest(), None),
    (section(34, rows={6: "...........$$$$$$$"}), lambda c: [fire(c + x, 0.5 + 0.2 * i) for i, x in enumerate((8, 14, 20, 26))]),
    (section(30, pits=(10, 11, 12), rows={9: "...................------S"}), lambda c: [
        fire(c + 5, 0.6), Extra("spikedBall", c + 11, 11, at="cell")]),
    (rest(), lambda c: [pad("addHeart", c + 4, 7)]),
    (section(30, rows={6: "...............ccc"}), lambda c: sky_cache(c, c + 6)),
    (section(36, pits=(8, 9, 10, 24, 25, 26), rows={9: "..............------M", 6: "..............B"}), lambda c: [
        fire(c + 4, 0.6), Extra("spikedBall", c + 9, 11, at="cell"), fire(c + 30, 0.8),
        Extra("spikedBall", c + 25, 11, at="cell")]),
    (section(28, rows={9: "....------S"}), lambda c: [fire(c + 18, 0.7)]),
    (section(36, pits=(10, 11, 12), rows={9: "...................-----M", 6: "...............Q"}), lambda c: [
        fire(c + 5, 0.5), Extra("spikedBall", c + 11, 11, at="cell"), fire(c + 30, 0.6)]),
    (door(), None),
])

# H01 crumbling bridges: a fan platform that falls after its rider, a snail met alone, a sinking
# plank, then three lava pits in a row bridged by what falls or sinks, a one-way ledge to jump up
# through to a coin row, a run of pits with a snail between them, and a falling bridge and a
# plank on shorter fuses.
course("H01", [
    (start(24, {8: "..........ooo"}), None),
    (section(22, pits=(8, 9, 10)), lambda c: [falling(c + 9, 1.5)]),
    (section(24, rows={9: "....------N"}), None),
    (section(22, pits=(8, 9, 10), rows={6: "........aaa"}), lambda c: plank(c + 8, "plankH1a", 0.6)),
    (rest(), lambda c: [pad("duoc", c + 4, 7)]),
    (section(34, pits=(6, 7, 8, 16, 17, 18, 26, 27, 28), rows={5: "...............bbb"}), lambda c: [
        falling(c + 7, 1.2), *plank(c + 16, "plankH1b", 0.7), falling(c + 27, 1.2),
        Extra("spikedBall", c + 17, 11, at="cell")]),
    (section(28, rows={6: "..........$$$$", 9: "....................Q"}), lambda c: [
        *row_of("solFake", [c + x for x in (10, 11, 12, 13)], 7),
        *row_of("newB", [c + x for x in (18, 19, 20)], 6, layer="objects", at="cell")]),
    (rest(), lambda c: [pad("addHeart", c + 4, 7)]),
    (section(44, pits=(6, 7, 8, 22, 23, 24, 36, 37, 38), rows={9: "............----N", 6: "......................ccc"}), lambda c: [
        falling(c + 7, 1.0), *plank(c + 22, "plankH1c", 0.8), falling(c + 37, 1.0),
        Extra("spikedBall", c + 23, 11, at="cell")]),
    (section(24, rows={9: "......-----N"}), None),
    (section(36, pits=(8, 9, 10, 22, 23, 24), rows={6: "...............$$$"}), lambda c: [
        falling(c + 9, 0.9), Extra("spikedBall", c + 9, 11, at="cell"), *plank(c + 22, "plankH1d", 0.9)]),
    (door(), None),
])

# H02 the bat roost: a bat alone under a low ledge, a rock alone, a chain swinging over two pits,
# a turtle under a bat, rocks between wall steps under bricks, a pit under a chain between two
# roosts, and a faster chain over a last pit under a bat.
course("H02", [
    (start(24, {8: "..........ooo"}), None),
    (section(26, rows={5: "..........=====", 4: "..........aaaaa"}), lambda c: [bat(c + 12, 1.4, 1.2)]),
    (section(24, rows={9: "......-----R"}), None),
    (rest(), None),
    (section(28, pits=(6, 7, 8, 22, 23, 24), rows={6: "..............$$"}), lambda c: [
        Extra("chainRotate", c + 15, 3, at="cell", props=CHAIN)]),
    (section(30, rows={5: "..................=====", 9: "......T"}), lambda c: [bat(c + 20)]),
    (rest(), lambda c: [pad("energy", c + 4, 7)]),
    (section(34, rows={8: "...................W", 9: "....----R..........W....----R", 5: "...........B"}), lambda c: [
        *row_of("newB", [c + x for x in (9, 10, 12, 13)], 5, layer="objects", at="cell")]),
    (section(38, pits=(17, 18, 19), rows={5: "......=====..............=====", 4: "..........................bbbb"}), lambda c: [
        bat(c + 8), Extra("chainRotate", c + 18, 3, at="cell", props=CHAIN), bat(c + 28)]),
    (section(28, rows={9: "..........-----R"}), None),
    (section(36, pits=(8, 9, 10), rows={5: "..................=====", 9: "...........................----R"}), lambda c: [
        Extra("chainRotate", c + 9, 3, at="cell", props=FAST_CHAIN), bat(c + 20, 1.6, 1.0)]),
    (door(), None),
])

# H03 the vents: hot side wind over ash from the first step, a duck met alone, an arrow launch
# over a wide pit, a blue bird over the ash, fans carrying the jumps over pits with a bunny in
# the gusts, a storm stretch of fans, a duck and an arrow together, and a fan-carried jump under a
# second blue bird.
course("H03", [
    (start(24, {8: "..........ooo"}), None),
    (section(28, rows={9: "..ssssssssssss", 7: ".........aaaa"}), lambda c: [Extra("blueFan", c + 4, 9, props=HOT_WIND)]),
    (section(24, rows={9: "....-------Z"}), None),
    (section(26, pits=(10, 11, 12), rows={5: "..........$$$"}), lambda c: [Extra("arrow", c + 9, 8, at="cell", props={"forces": 11.0})]),
    (rest(), None),
    (section(28, rows={9: "..ssssss", 6: "....................Q"}), lambda c: [
        Extra("blueBird", c + 12, 5, "enemies", at="cell", props={"vt": wx(c + 8), "vt1": wx(c + 16), "time1": 2.2}),
        Extra("blueBirdTurnRight", c + 8, 5, "platforms", at="cell"),
        Extra("blueBirdTurnLeft", c + 16, 5, "platforms", at="cell")]),
    (section(34, pits=(24, 25, 26), rows={9: "............------Y"}), lambda c: [
        Extra("blueFan", c + 4, 9, props=HOT_WIND), Extra("blueFan", c + 20, 9, props=HOT_WIND)]),
    (rest(), lambda c: [pad("iceBullectBonus", c + 4, 7)]),
    (section(42, pits=(8, 9, 10, 30, 31, 32), rows={9: "..............------Z", 6: "...............bbb"}), lambda c: [
        Extra("blueFan", c + 3, 9, props=HOT_WIND), Extra("arrow", c + 29, 8, at="cell", props={"forces": 11.0})]),
    (section(28, rows={9: "..ssss.......------Y"}), lambda c: [Extra("blueFan", c + 2, 9, props=HOT_WIND)]),
    (section(36, pits=(12, 13, 14), rows={9: "..sssss", 4: "....................ddd"}), lambda c: [
        Extra("blueFan", c + 8, 9, props=HOT_WIND),
        Extra("blueBird", c + 24, 5, "enemies", at="cell", props={"vt": wx(c + 19), "vt1": wx(c + 29), "time1": 2.0}),
        Extra("blueBirdTurnRight", c + 19, 5, "platforms", at="cell"),
        Extra("blueBirdTurnLeft", c + 29, 5, "platforms", at="cell")]),
    (door(), None),
])

# H04 the glass floor: obsidian as slippery as ice, a saw in its slot at the end of a glass run,
# an angry pig met alone, saws rising in pits reached across glass, a slime before a sliding
# spike head, a radish in the air, a glass run between two saw pits, and a last glass run into a
# saw's slot.
course("H04", [
    (start(24, {8: "..........ooo"}), None),
    (section(26, rows={9: "..iiiiiiii"}), lambda c: [slot_saw(c + 18, 1.3)]),
    (section(24, rows={9: "....------P"}), None),
    (section(24, pits=(12, 13, 14), rows={9: "..iiiiiii", 6: "............aaa"}), lambda c: [pit_saw(c + 13, 1.3)]),
    (rest(), lambda c: [pad("infiniteBullect", c + 4, 7)]),
    (section(32, rows={9: "..iiiiii....----S", 6: "...................B"}), lambda c: [slide_head("spikeHead", c + 27, 1.6)]),
    (section(26, rows={7: "..........-----H"}), None),
    (rest(), None),
    (section(36, pits=(6, 7, 8, 24, 25, 26), rows={9: "...........iiiiii", 6: "....$$$...........Q"}), lambda c: [
        pit_saw(c + 7, 1.5), pit_saw(c + 25, 1.5)]),
    (section(30, rows={9: "..iiii......------P", 7: "......................-----H"}), None),
    (section(38, rows={9: "..iiiiiiiiii..................------S", 6: "......................B"}), lambda c: [
        slot_saw(c + 18, 1.6)]),
    (door(), None),
])

# H05 the magma press: a spike head sliding on open ground, a stone head rising and falling in a
# pit, a chameleon striking before a spike head pit, breakable blocks over a ledge, a plant down
# a corridor behind a stone head under a one-way ledge, two pits with heads in both, faster, a
# spike head in the last corridor and a stone head before the last pit.
course("H05", [
    (start(24, {8: "..........ooo"}), None),
    (section(24), lambda c: [slide_head("spikeHead", c + 14, 1.6)]),
    (section(24, pits=(9, 10, 11), rows={6: ".........aaa"}), lambda c: [pit_head("rockHead", c + 10, 2.2)]),
    (rest(), None),
    (section(34, pits=(23, 24, 25), rows={6: "........$$$$$"}), lambda c: [
        *charger("chameleon", 4, c + 8, c + 14, "chamH5"), pit_head("spikeHead", c + 24, 2.2)]),
    (section(28, rows={6: "...........=====", 5: "...........bbbbb"}), lambda c: [
        *row_of("blocks", (c + 12, c + 13, c + 14), 2, at="cell")]),
    (section(30, rows={9: "......................L", 6: "....B............$$$$"}), lambda c: [
        slide_head("rockHead", c + 14, 1.6), *row_of("solFake", [c + x for x in (17, 18, 19, 20)], 7)]),
    (rest(), lambda c: [pad("duoc", c + 4, 7)]),
    (section(36, pits=(8, 9, 10, 24, 25, 26), rows={6: "..............B...Q"}), lambda c: [
        pit_head("rockHead", c + 9, 2.4), pit_head("spikeHead", c + 25, 2.4)]),
    (section(30, rows={8: "....W", 9: "....W.................L"}), lambda c: [slide_head("spikeHead", c + 13, 1.8)]),
    (section(30, pits=(12, 13, 14), rows={6: "............aaa"}), lambda c: [
        slide_head("rockHead", c + 7, 1.8), pit_head("spikeHead", c + 13, 2.6)]),
    (door(), None),
])

# H06 the lava lake: a cloud drifting over the cave, a grey slab riding over a pit, a chicken
# hovering over moss, a launch pad to fruit above the cloud, then rides with something on every
# landing: a slab under a bee to a slime, a sinking plank under a bee, a slab and a plank back to
# back with a turtle between them, a falling bridge, and a fast slab and a plank in one lake.
course("H06", [
    (start(24, {8: "..........ooo"}), lambda c: [
        Extra("coulds", c + 8, 1, "platforms", at="cell", props={"vtfDau": wx(c + 8), "speed": 0.7}),
        Extra("hP", c + 70, 1, "platforms", at="cell")]),
    (section(22, pits=(8, 9, 10)), lambda c: [ride(c + 8, 1.0, 0.6)]),
    (section(26, rows={9: "..mmm...", 4: "..........Q"}), lambda c: [Extra("chicken", c + 18, 6, "enemies", at="cell")]),
    (rest(), None),
    (section(26, rows={6: "..............ccc"}), lambda c: sky_cache(c, c + 6)),
    (section(32, pits=(8, 9, 10), rows={6: "..................------E", 9: "...........................----S"}), lambda c: [
        ride(c + 8, 1.2, 0.4)]),
    (section(30, pits=(8, 9, 10), rows={6: "..............------E"}), lambda c: plank(c + 8, "plankH6a", 0.7)),
    (rest(), lambda c: [pad("addHeart", c + 4, 7)]),
    (section(40, pits=(6, 7, 8, 28, 29, 30), rows={9: "..............T", 6: "...................$$$"}), lambda c: [
        ride(c + 6, 1.2, 0.4), *plank(c + 28, "plankH6b", 0.8),
        Extra("coulds", c + 2, 1, "platforms", at="cell", props={"vtfDau": wx(c + 2), "speed": 0.9}),
        Extra("hP", c + 60, 1, "platforms", at="cell")]),
    (section(30, rows={9: "..mmm...", 6: "........................ddd"}), lambda c: [
        Extra("chicken", c + 16, 6, "enemies", at="cell")]),
    (section(24, pits=(8, 9, 10)), lambda c: [falling(c + 9, 1.2)]),
    (section(34, pits=(6, 7, 8, 22, 23, 24), rows={6: "......................$$$", 9: "............----S"}), lambda c: [
        ride(c + 6, 1.3, 0.3), *plank(c + 22, "plankH6c", 0.9)]),
    (door(), None),
])

# H07 the haunted vents: a ghost alone over moss, a trunk met alone under a one-way ledge, a
# skull bouncing in its cage, a gaw charging before a pit with a trunk after it, a skull over a
# pit's landing, a ghost over a trunk's run on moss, and a gaw charging under a skull's cage.
course("H07", [
    (start(24, {8: "..........ooo"}), None),
    (section(28, rows={9: "..mmm....."}), lambda c: [
        Extra("ghost", c + 16, 5, "enemies", at="cell", path=[(0, 0), (-5, 0)], props=GHOST)]),
    (section(24, rows={9: "....-------U", 6: "..............$$$$"}), lambda c: [
        *row_of("solFake", [c + x for x in (14, 15, 16, 17)], 7)]),
    (rest(), None),
    (section(28, rows={6: "....................ee", 9: "......................B"}), lambda c: [
        Extra("skull", c + 12, 3, "enemies", at="cell", props={"dirX": -1.0, "dirY": 1.0},
              marks=[(x, r) for x in (c + 8, c + 16) for r in (2, 3, 4)])]),
    (section(36, pits=(14, 15, 16), rows={9: "........................------U", 6: "..............$$$"}), lambda c: [
        *charger("gaw", 1, c + 3, c + 9, "gawH7")]),
    (rest(), lambda c: [pad("energy", c + 4, 7)]),
    (section(36, pits=(18, 19, 20), rows={9: "....------M", 6: "..............Q"}), lambda c: [
        Extra("skull", c + 26, 3, "enemies", at="cell", props={"dirX": 1.0, "dirY": -1.0},
              marks=[(x, r) for x in (c + 23, c + 30) for r in (2, 3, 4)])]),
    (section(32, rows={9: "..mmm.........------U"}), lambda c: [
        Extra("ghost", c + 22, 5, "enemies", at="cell", path=[(0, 0), (-6, 0)], props={**GHOST, "speed": 0.9})]),
    (section(26, rows={9: "......------M"}), None),
    (section(34, rows={9: "....................------U"}), lambda c: [
        *charger("gaw", 1, c + 3, c + 10, "gawH7b"),
        Extra("skull", c + 14, 3, "enemies", at="cell", props={"dirX": -1.0, "dirY": 1.0},
              marks=[(x, r) for x in (c + 12, c + 17) for r in (2, 3, 4)])]),
    (door(), None),
])

# H08 the eruption: the caves' longest run, every stretch two or three kinds at once: a rino
# charging past a pig, a spike head pit before a bunny, a bat roost over fire and a rock, an
# arrow over a pit into a saw's slot, a slab ride under a bee to a duck, rocks and fire between
# wall steps, a chain over a spiked pit, glass into a falling bridge and a stone head pit with a
# duck between, and a bat, a ghost and a saw pit on the last run.
course("H08", [
    (start(24, {8: "..........ooo"}), None),
    (section(36, rows={9: "....................-----P"}), lambda c: charger("rino", 0, c + 4, c + 11, "rinoH8")),
    (section(30, pits=(8, 9, 10), rows={9: "..................------Y"}), lambda c: [pit_head("spikeHead", c + 9, 2.4)]),
    (rest(), None),
    (section(30, rows={5: "....................=====", 4: "....................aaaaa", 9: "....------R"}), lambda c: [
        bat(c + 22), fire(c + 15, 0.6)]),
    (section(30, pits=(8, 9, 10), rows={9: "..sss", 5: "........$$$"}), lambda c: [
        Extra("arrow", c + 7, 8, at="cell", props={"forces": 11.0}), slot_saw(c + 22, 1.5)]),
    (rest(), lambda c: [pad("addHeart", c + 4, 7)]),
    (section(32, pits=(8, 9, 10), rows={6: "..................------E", 9: "...........................----Z"}), lambda c: [
        ride(c + 8, 1.2, 0.4)]),
    (section(36, rows={8: "...........W................W", 9: "...........W...----R........W", 6: "......Q"}), lambda c: [
        fire(c + 4, 0.6)]),
    (section(28, pits=(14, 15, 16), rows={6: "....B"}), lambda c: [
        Extra("chainRotate", c + 15, 3, at="cell", props=FAST_CHAIN), Extra("spikedBall", c + 15, 11, at="cell")]),
    (section(38, pits=(10, 11, 12, 28, 29, 30), rows={9: "..iiii..........------Z", 6: "..............$$$"}), lambda c: [
        falling(c + 11, 0.9), pit_head("rockHead", c + 29, 2.6)]),
    (section(36, pits=(22, 23, 24), rows={5: "........=====", 9: ".............----M"}), lambda c: [
        bat(c + 10, 1.6, 1.0), Extra("ghost", c + 30, 5, "enemies", at="cell", path=[(0, 0), (-5, 0)], props=GHOST),
        pit_saw(c + 23, 1.6)]),
    (door(), None),
])
