# ---- the temple stones' boss level (T09) ----------------------------------------------------------
#
# Run by tools/make_levels.py in its own namespace: course(), section(), start(), rest(), pad(),
# charger(), Extra, wx, WIND, CHAIN and arena() are the generator's; temple() is the temple
# levels' own (tools/levels/T.py, run before this file).


# T09, the temple's boss level: the temple's halls once more, each holding two things at once
# (stairs with a pig up on the terrace and fire on it, ice into a saw pit, a charging rino with a
# chain swinging after it, a stone head in a pit with a bat under the ledge after it, a ghost over
# spiked pits, a trunk on the floor after a crate), a hall under a low ceiling, a checkpoint, and the king
# kong's arena, fought from a perch and a walkway over its run, won at the door its death opens.
course("T09", [
    (start(24, {8: "..........ooo"}), None),
    (temple(30, walls=[(6, 6, 1), (7, 7, 2), (8, 18, 3), (19, 19, 2), (20, 20, 1)],
                rows={6: "..........------P", 3: ".............aaa"}),
     lambda c: [Extra("fire", c + 17, 6, up=6, props={"time": 0.6})]),
    (section(26, pits=(14, 15, 16), rows={9: "..iiiiiiiii", 6: "..............bbb"}),
     lambda c: [Extra("sawMove", c + 15, 9, at="cell", path=[(0, 0), (0, 4)], props={"speed": 1.4})]),
    (rest(), None),
    (section(28), lambda c: [*charger("rino", 0, c + 8, c + 16, "rinoT9"),
                             Extra("chainRotate", c + 22, 3, at="cell", props=CHAIN)]),
    (section(28, pits=(9, 10, 11), rows={5: "....................====", 4: "....................cccc"}), lambda c: [
        Extra("rockHead", c + 10, 10, at="cell", path=[(0, 0), (0, 3)], props={"speed": 2.0, "horizontal": False}),
        Extra("bat", c + 22, 5, "enemies", up=-54, props={"speed": 1.4, "lineOfSize": 1.6, "time": 1.2})]),
    (rest(), lambda c: [pad("addHeart", c + 4, 7)]),
    (section(32, pits=(6, 7, 8, 20, 21, 22), rows={6: "...............$$$"}), lambda c: [
        Extra("spikedBall", c + 7, 11, at="cell"), Extra("spikedBall", c + 21, 11, at="cell"),
        Extra("ghost", c + 17, 5, "enemies", at="cell", path=[(0, 0), (-5, 0)],
              props={"speed": 0.7, "spawnTime": 2.0, "timeDelay": 4.0})]),
    (section(26, rows={6: "......B", 9: "...............-------U"}), None),
    (rest(), lambda c: [pad("duoc", c + 4, 7)]),
    arena("kong"),
])
