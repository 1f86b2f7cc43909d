# The candy land (B00-B08): the campaign's last theme before its boss, longer runs than the
# desert with two or three kinds, traps or rides in most stretches, and a checkpoint before
# every hard half. Run by tools/make_levels.py in its namespace (course, section, Extra, wx,
# WIND, CHAIN, GHOST, BAT ...); B09, the theme's boss arena, is laid out elsewhere.


def candy_cache(c, first, fruit_row=-8):
    """A fruit cache high over the path: a launch pad at column c + first throws the player up past
    the top of the screen, where a row of collectable fruit and loose fruit hang."""
    return [Extra("trampomline", c + first, 9, props={"forces": 18.0}),
            *[pad("fruist", c + first + x, -6) for x in range(5)],
            *row_of("fruit", [c + first + x for x in (1, 2, 3)], fruit_row, layer="objects", at="cell")]


def candy_plank(c, col, key, speed=0.7):
    """A brown plank over the pit at column c + col that sinks one tile under its rider."""
    return [Extra("brown", c + col, 9, "platforms", up=-32, dx=16, refs={"nextPost": key}, props={"speed": speed}),
            Extra("", c + col + 1, 9, "platforms", up=-32, dx=16, key=key)]


def candy_grey(c, col, speed=1.1, time=0.5):
    """A grey platform riding to and fro over the pit that starts at column c + col."""
    return Extra("grey", c + col, 9, "platforms", up=-12, path=[(0, 0), (2, 0)], props={"speed": speed, "time": time})


def candy_rising(cls, c, col, speed):
    """A head (spikeHead or rockHead) rising and falling in the pit column c + col."""
    return Extra(cls, c + col, 10, at="cell", path=[(0, 0), (0, 3)], props={"speed": speed, "horizontal": False})


def candy_sliding(cls, c, col, speed):
    """A head sliding three tiles to and fro on the floor, its right end at column c + col."""
    return Extra(cls, c + col, 9, up=17, path=[(0, 0), (-3, 0)], props={"speed": speed, "horizontal": True})


def candy_saw_slot(c, col, speed):
    return Extra("sawMove", c + col, 9, path=[(0, 0), (-3, 0)], props={"speed": speed})


def candy_saw_pit(c, col, speed):
    return Extra("sawMove", c + col, 9, at="cell", path=[(0, 0), (0, 4)], props={"speed": speed})


def candy_fire(c, col, time):
    return Extra("fire", c + col, 9, up=6, props={"time": time})


# B00 the glazed floor: sugar glaze (ice) from the first step, crates and coin boxes hung over
# the glaze to head-butt while sliding and a fire tile after it, a slime and a duck met alone,
# then glaze running into pits with a slime and a duck between them, bricks hiding a ledge's
# coins, a last glazed run into a pit with a snail after it, and a cloud overhead.
course("B00", [
    (start(24, {8: "..........ooo"}), lambda c: [
        Extra("coulds", c + 6, 1, "platforms", at="cell", props={"vtfDau": wx(c + 6), "speed": 0.5}),
        Extra("hP", c + 70, 1, "platforms", at="cell")]),
    (section(28, rows={9: "..iiiiiiiiiiiiiiiii", 6: "......B.....Q.....B"}), lambda c: [candy_fire(c, 23, 0.6)]),
    (section(26, rows={9: "......------S", 7: "..............aaa"}), None),
    (section(28, pits=(15, 16, 17), rows={9: "..iiiiiiiiiiii"}), None),
    (rest(), lambda c: [pad("fruist", c + 4, 7)]),
    (section(30, rows={9: "..iiiiiiii......-------Z"}), None),
    (section(34, pits=(8, 9, 10, 25, 26, 27), rows={9: "..iiii........------S", 6: "...........B....Q"}), None),
    (rest(), lambda c: [pad("addHeart", c + 4, 7)]),
    (section(32, rows={7: "..........=====", 6: "..........$$$$$", 9: "..iiiiiii.............------Z"}),
     lambda c: [*row_of("newB", [c + x for x in (10, 11, 12, 13, 14)], 5, layer="objects", at="cell")]),
    (section(36, pits=(12, 13, 14, 26, 27, 28), rows={9: "..iiiiiiii........----S", 6: "....................Q"}),
     lambda c: [candy_fire(c, 32, 0.5)]),
    (section(32, pits=(12, 13, 14), rows={9: "..iiiiiii...........-----N", 6: "...........B"}), None),
    (door(), None),
])

# B01 gumdrop springs: launch pads and arrows carry every big move. A pad on open ground, a bunny
# hopping alone, a pad that throws the jump over a pit, a pad to a fruit cache high above the
# screen, an arrow over a pit before a wall step, then pads, a bunny and a chicken together, and
# a last bunny under a blue bird with a crate over the run.
course("B01", [
    (start(24, {8: "..........ooo"}), None),
    (section(24, rows={5: "..........aaa"}), lambda c: [Extra("trampomline", c + 10, 9, props={"forces": 13.0})]),
    (section(26, rows={9: "....-------Y"}), None),
    (section(28, pits=(10, 11, 12), rows={5: "..........$$$"}), lambda c: [Extra("trampomline", c + 9, 9, props={"forces": 13.0})]),
    (rest(), None),
    (section(32, rows={6: "................ccc"}), lambda c: candy_cache(c, 8)),
    (section(30, pits=(8, 9, 10), rows={8: "....................W", 9: "....................W"}),
     lambda c: [Extra("arrow", c + 7, 8, at="cell", props={"forces": 11.0})]),
    (rest(), lambda c: [pad("addHeart", c + 4, 7)]),
    (section(40, pits=(6, 7, 8, 28, 29, 30), rows={9: "..............------Y", 5: "..................bbb"}), lambda c: [
        Extra("trampomline", c + 5, 9, props={"forces": 13.0}),
        Extra("chicken", c + 22, 6, "enemies", at="cell"),
        Extra("arrow", c + 27, 8, at="cell", props={"forces": 11.0})]),
    (section(28, rows={8: "..........W", 9: "..........W.....-----Y"}), lambda c: [pad("energy", c + 4, 7)]),
    (section(32, rows={9: "....------Y", 6: "...............B"}), lambda c: [
        Extra("blueBird", c + 20, 5, "enemies", at="cell", props={"vt": wx(c + 16), "vt1": wx(c + 24), "time1": 2.5}),
        Extra("blueBirdTurnRight", c + 16, 5, "platforms", at="cell"),
        Extra("blueBirdTurnLeft", c + 24, 5, "platforms", at="cell")]),
    (door(), None),
])

# B02 cotton-candy winds: side wind over sugar sand, bees dropping bombs, a ghost drifting over
# the dunes, fans and arrows carrying the jumps over pits, and a radish hovering in the gusts.
course("B02", [
    (start(24, {8: "..........ooo"}), None),
    (section(26, rows={9: "......ssssssssss", 7: "..........aaaa"}), lambda c: [Extra("blueFan", c + 3, 9, props=WIND)]),
    (section(24, rows={6: "......------E"}), None),
    (section(28, pits=(12, 13, 14), rows={5: "............$$$"}), lambda c: [Extra("blueFan", c + 5, 9, props=WIND)]),
    (rest(), None),
    (section(30, rows={9: "..ssssss", 6: "..............------E"}), lambda c: [
        Extra("ghost", c + 24, 4, "enemies", at="cell", path=[(0, 0), (-6, 0)], props=GHOST)]),
    (section(34, pits=(10, 11, 12, 24, 25, 26), rows={6: "................----E"}), lambda c: [
        Extra("blueFan", c + 4, 9, props=WIND), Extra("arrow", c + 23, 8, at="cell", props={"forces": 11.0})]),
    (rest(), lambda c: [pad("energy", c + 4, 7)]),
    (section(42, pits=(14, 15, 16, 32, 33, 34), rows={9: "..ssss", 4: "........$$$", 7: ".....................-----H"}), lambda c: [
        Extra("blueFan", c + 7, 9, props=WIND),
        Extra("ghost", c + 28, 5, "enemies", at="cell", path=[(0, 0), (-5, 0)], props={**GHOST, "speed": 0.9}),
        Extra("arrow", c + 31, 8, at="cell", props={"forces": 11.0})]),
    (section(26, rows={9: "..ssssssss", 6: "..............bbb"}), lambda c: [
        Extra("blueFan", c + 3, 9, props=WIND), candy_fire(c, 18, 0.5)]),
    (door(), None),
])

# B03 caramel rides: wide pits crossed on rides, sticky caramel (moss) on the ground between
# them: a grey platform, a turtle on the caramel, a sinking plank, a falling fan platform, a
# chicken over the caramel, then three rides in a row, a slime, and a last plank to a turtle
# under a crate.
course("B03", [
    (start(24, {8: "..........ooo"}), lambda c: [
        Extra("coulds", c + 8, 1, "platforms", at="cell", props={"vtfDau": wx(c + 8), "speed": 0.6}),
        Extra("hP", c + 64, 1, "platforms", at="cell")]),
    (section(24, pits=(8, 9, 10)), lambda c: [candy_grey(c, 8, 1.0, 0.6)]),
    (section(26, rows={9: "..mmm...........T", 6: "...........aaa"}), None),
    (section(24, pits=(8, 9, 10), rows={6: "........$$$"}), lambda c: candy_plank(c, 8, "plankB3a", 0.6)),
    (rest(), None),
    (section(24, pits=(8, 9, 10)), lambda c: [Extra("fan", c + 9, 9, up=-16, props={"timeFall": 1.2})]),
    (section(30, rows={9: "..mmm.....", 7: "...............bbb"}), lambda c: [Extra("chicken", c + 18, 6, "enemies", at="cell")]),
    (rest(), lambda c: [pad("duoc", c + 4, 7)]),
    (section(44, pits=(6, 7, 8, 20, 21, 22, 34, 35, 36), rows={9: "..............T", 6: "......................$$$"}), lambda c: [
        candy_grey(c, 6, 1.2, 0.4), *candy_plank(c, 20, "plankB3b", 0.8),
        Extra("fan", c + 35, 9, up=-16, props={"timeFall": 1.0})]),
    (section(28, rows={9: "..mmm........-----S"}), None),
    (section(34, pits=(8, 9, 10), rows={9: "..................T", 6: "......................B"}), lambda c: [
        *candy_plank(c, 8, "plankB3c", 0.7)]),
    (door(), None),
])

# B04 the candy-cane mill: swinging chains and heads. A chain over open ground, a spike head
# sliding on the floor, a stone head rising in a pit, a bat under a wafer ledge with a snail,
# heads in pits round a chain, a mushroom and a snail between the last heads and chains, and a
# rock before a spiked pit with a chain over its landing.
course("B04", [
    (start(24, {8: "..........ooo"}), None),
    (section(24), lambda c: [Extra("chainRotate", c + 11, 3, at="cell", props=CHAIN)]),
    (section(26, rows={6: "..........aaa"}), lambda c: [candy_sliding("spikeHead", c, 15, 1.6)]),
    (section(26, pits=(9, 10, 11)), lambda c: [candy_rising("rockHead", c, 10, 2.2)]),
    (rest(), None),
    (section(30, rows={5: "..........=====", 4: "..........bbbbb", 9: "..................-----N"}), lambda c: [
        Extra("bat", c + 12, 5, "enemies", up=-54, props=BAT)]),
    (section(32, pits=(8, 9, 10, 22, 23, 24)), lambda c: [
        candy_rising("spikeHead", c, 9, 2.4), Extra("chainRotate", c + 16, 3, at="cell", props=CHAIN),
        candy_rising("rockHead", c, 23, 2.4)]),
    (rest(), lambda c: [pad("addHeart", c + 4, 7)]),
    (section(30, rows={9: "....------M", 6: "................$$$"}), lambda c: [
        candy_sliding("rockHead", c, 24, 1.8)]),
    (section(36, pits=(20, 21, 22), rows={5: "....=====", 9: "........-----N", 6: "....................$$$"}), lambda c: [
        Extra("bat", c + 6, 5, "enemies", up=-54, props={**BAT, "speed": 1.7}),
        candy_rising("spikeHead", c, 21, 2.0),
        Extra("chainRotate", c + 29, 3, at="cell", props={**CHAIN, "moveSpeed": 70.0})]),
    (section(32, pits=(14, 15, 16), rows={9: "....-----R"}), lambda c: [
        Extra("spikedBall", c + 15, 11, at="cell"), Extra("chainRotate", c + 24, 3, at="cell", props=CHAIN)]),
    (door(), None),
])

# B05 the lollipop watch: kinds that see the player coming. A rino charging down open ground, a
# plant shooting along the path, one-way wafer floors over a trunk after a pit, breakable blocks,
# a gaw and a chameleon in one stretch, then a trunk on the glaze, a plant and a chameleon,
# and a trunk after a spiked pit guarding the door; free bullets and the ice bonus to answer them.
course("B05", [
    (start(24, {8: "..........ooo"}), lambda c: [pad("infiniteBullect", c + 14, 7)]),
    (section(26), lambda c: charger("rino", 0, c + 8, c + 16, "rinoB5")),
    (section(24, rows={9: "................L", 6: ".....aaa"}), None),
    (section(30, pits=(6, 7, 8), rows={9: "..............------U"}), lambda c: [
        *row_of("solFake", [c + x for x in (14, 15, 16, 17)], 6),
        *row_of("fruit", [c + x for x in (14, 15, 16, 17)], 5, layer="objects", at="cell"),
        *row_of("blocks", [c + x for x in (24, 25, 26)], 3, at="cell")]),
    (rest(), lambda c: [pad("iceBullectBonus", c + 4, 7)]),
    (section(36, rows={6: "..................$$$"}), lambda c: [
        *charger("gaw", 1, c + 4, c + 10, "gawB5"), *charger("chameleon", 4, c + 24, c + 30, "chamB5a")]),
    (section(30, rows={9: "..iiiiii.....-------U"}), None),
    (rest(), lambda c: [pad("duoc", c + 4, 7)]),
    (section(42, pits=(14, 15, 16), rows={9: "......................L", 6: "..............bbb"}), lambda c: [
        *charger("chameleon", 4, c + 30, c + 36, "chamB5b")]),
    (section(34, pits=(12, 13, 14), rows={9: "....................-------U", 6: "......B"}), lambda c: [
        Extra("spikedBall", c + 13, 11, at="cell")]),
    (door(), None),
])

# B06 the rock-candy quarry: a rock met alone, a saw in its slot, a spiked ball in a pit, a
# mushroom and a rock, a radish hovering, a saw pit with a skull in its cage above, then rocks
# between spiked pits with bricks and coin boxes over them.
course("B06", [
    (start(24, {8: "..........ooo"}), None),
    (section(24, rows={9: "......-----R"}), None),
    (section(26, rows={6: "......aaa"}), lambda c: [candy_saw_slot(c, 16, 1.3)]),
    (section(28, pits=(10, 11, 12), rows={6: "..........$$$"}), lambda c: [Extra("spikedBall", c + 11, 11, at="cell")]),
    (rest(), None),
    (section(30, rows={9: "....-----M.........-----R"}), None),
    (section(28, rows={7: "........------H", 5: "...................bbb"}), None),
    (section(30, pits=(8, 9, 10)), lambda c: [
        candy_saw_pit(c, 9, 1.4),
        Extra("skull", c + 21, 3, "enemies", at="cell", props={"dirX": -1.0, "dirY": 1.0},
              marks=[(x, r) for x in (c + 17, c + 25) for r in (2, 3, 4)])]),
    (rest(), lambda c: [pad("duoc", c + 4, 7)]),
    (section(40, pits=(6, 7, 8, 28, 29, 30), rows={9: "..............------R", 6: "...........Q.Q"}), lambda c: [
        Extra("spikedBall", c + 7, 11, at="cell"), candy_saw_pit(c, 29, 1.5),
        *row_of("newB", [c + x for x in (18, 19, 20)], 6, layer="objects", at="cell")]),
    (section(24), lambda c: [candy_saw_slot(c, 14, 1.5)]),
    (door(), None),
])

# B07 the frosting works: glaze, wind and rides mixed. An angry pig after the glaze, a grey ride
# off a glazed run-up, side wind over the glaze under a blue bird, a sinking plank under a bee
# with fire and a falling platform after it, then wind and a pig on the glaze, and a grey ride,
# a duck and an arrow over the last pits, and a falling platform off the glaze to a turtle.
course("B07", [
    (start(24, {8: "..........ooo"}), None),
    (section(30, rows={9: "..iiiiiiiiii......------P"}), None),
    (section(30, pits=(10, 11, 12), rows={9: "..iiiii", 6: "..............aaa"}), lambda c: [candy_grey(c, 10, 1.1, 0.5)]),
    (section(30, rows={9: "..iiiiiiii"}), lambda c: [
        Extra("blueFan", c + 4, 9, props=WIND),
        Extra("blueBird", c + 16, 5, "enemies", at="cell", props={"vt": wx(c + 12), "vt1": wx(c + 20), "time1": 2.5}),
        Extra("blueBirdTurnRight", c + 12, 5, "platforms", at="cell"),
        Extra("blueBirdTurnLeft", c + 20, 5, "platforms", at="cell")]),
    (rest(), None),
    (section(34, pits=(8, 9, 10, 24, 25, 26), rows={6: "..............-----E"}), lambda c: [
        *candy_plank(c, 8, "plankB7", 0.7), candy_fire(c, 18, 0.6),
        Extra("fan", c + 25, 9, up=-16, props={"timeFall": 1.2})]),
    (section(30, rows={9: "..iiiiiiii.....------P", 5: "....$$$"}), lambda c: [Extra("blueFan", c + 3, 9, props=WIND)]),
    (rest(), lambda c: [pad("addHeart", c + 4, 7)]),
    (section(42, pits=(8, 9, 10, 28, 29, 30), rows={9: "...............-----Z", 6: "..........bbb"}), lambda c: [
        candy_grey(c, 8, 1.2, 0.4), Extra("arrow", c + 27, 8, at="cell", props={"forces": 11.0})]),
    (section(24, rows={9: "..iiiiiiiiii"}), lambda c: [candy_fire(c, 16, 0.5)]),
    (section(34, pits=(10, 11, 12), rows={9: "..iiiiii...........T", 6: "..............Q"}), lambda c: [
        Extra("fan", c + 11, 9, up=-16, props={"timeFall": 1.2})]),
    (door(), None),
])

# B08 the sugar rush: the candy land's longest run, each stretch holding two or three kinds at
# once: a rino charging past a pig, a trunk over a saw pit, a bat under a ledge over the glaze in
# the wind, a bee over a grey ride with a slime after it, a ghost over the caramel before a wall
# step, a fruit cache above a chicken, heads and a chain round a duck, and a plant and a
# chameleon on the sugar before the door.
course("B08", [
    (start(24, {8: "..........ooo"}), None),
    (section(36, rows={9: "....................-----P"}), lambda c: charger("rino", 0, c + 4, c + 11, "rinoB8")),
    (section(32, pits=(8, 9, 10), rows={9: "................-------U", 6: "........aaa"}), lambda c: [
        candy_saw_pit(c, 9, 1.5)]),
    (section(30, rows={5: "..........=====", 9: "..iiiiiiii"}), lambda c: [
        Extra("bat", c + 12, 5, "enemies", up=-54, props=BAT), Extra("blueFan", c + 20, 9, props=WIND)]),
    (rest(), None),
    (section(36, pits=(8, 9, 10), rows={6: "..................-----E", 9: "..........................---S"}), lambda c: [
        candy_grey(c, 8, 1.2, 0.4)]),
    (section(32, rows={9: "..mmm...", 8: "..........................W", 7: "..............$$$"}), lambda c: [
        Extra("ghost", c + 18, 5, "enemies", at="cell", path=[(0, 0), (-6, 0)], props=GHOST)]),
    (section(30, rows={6: "................ccc"}), lambda c: [
        *candy_cache(c, 8), Extra("chicken", c + 22, 6, "enemies", at="cell")]),
    (rest(), lambda c: [pad("duoc", c + 4, 7)]),
    (section(40, pits=(6, 7, 8, 22, 23, 24), rows={9: "..............---Z"}), lambda c: [
        candy_rising("spikeHead", c, 7, 2.4), Extra("chainRotate", c + 15, 3, at="cell", props=CHAIN),
        candy_rising("rockHead", c, 23, 2.4), candy_fire(c, 32, 0.6)]),
    (section(38, rows={9: "..ssss..........L", 6: ".........bbb"}), lambda c: [
        *charger("chameleon", 4, c + 26, c + 32, "chamB8")]),
    (door(), None),
])
