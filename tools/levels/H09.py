# The lava caves' boss level (run by tools/make_levels.py in its namespace: course(), section(),
# Extra, wx, arena()... come from there).

# H09 the caves' boss: the caves' traps once more, closer together (fire tiles under a rolling
# rock, a spike head rising in a pit under a bat's ledge, a stone head sliding at a plant, a
# trunk among the fires, a skull's cage over a pit with a spiked ball at its bottom, a stone head
# rising in a pit before a fire), a lava tunnel, a checkpoint, and the scorpion's arena, fought
# from a perch and a walkway over its run, won at the door its death opens.
course("H09", [
    (start(24, {8: "..........ooo"}), None),
    (section(34, rows={9: "......................------R", 7: ".......$$$"}), lambda c: [
        Extra("fire", c + 8, 9, up=6, props={"time": 0.5}),
        Extra("fire", c + 13, 9, up=6, props={"time": 0.7})]),
    (section(32, pits=(10, 11, 12), rows={5: "...................=====", 6: "..........aaa"}), lambda c: [
        Extra("spikeHead", c + 11, 10, at="cell", path=[(0, 0), (0, 3)], props={"speed": 2.2, "horizontal": False}),
        Extra("bat", c + 21, 5, "enemies", up=-54, props={"speed": 1.5, "lineOfSize": 1.6, "time": 1.0})]),
    (rest(), lambda c: [pad("duoc", c + 4, 7)]),
    (section(32, rows={9: "...........................L", 6: "...........B"}), lambda c: [
        Extra("rockHead", c + 10, 9, up=17, path=[(0, 0), (-3, 0)], props={"speed": 1.6, "horizontal": True})]),
    (section(32, rows={9: "..........-------U", 7: "......................bbb"}), lambda c: [
        Extra("fire", c + 5, 9, up=6, props={"time": 0.6}),
        Extra("fire", c + 23, 9, up=6, props={"time": 0.8})]),
    (section(32, pits=(14, 15, 16), rows={6: "....$$$"}), lambda c: [
        Extra("spikedBall", c + 15, 11, at="cell"),
        Extra("skull", c + 24, 3, "enemies", at="cell", props={"dirX": -1.0, "dirY": 1.0},
              marks=[(x, r) for x in (c + 21, c + 28) for r in (2, 3, 4)])]),
    (section(26, pits=(9, 10, 11), rows={6: ".........ccc"}), lambda c: [
        Extra("rockHead", c + 10, 10, at="cell", path=[(0, 0), (0, 3)], props={"speed": 2.0, "horizontal": False}),
        Extra("fire", c + 19, 9, up=6, props={"time": 0.6})]),
    (rest(), lambda c: [pad("addHeart", c + 4, 7)]),
    arena("scorpion"),
])
