# ---- the candy land's last level (B09): the end of the campaign ---------------------------------
# Run by tools/make_levels.py in its own namespace: course(), section(), Extra, arena() and
# the tables there are at hand.

# B09 the last run: the candy land's kinds and traps one more time, closer together (a duck on
# frosting ice, a launch pad before a pit, a rino charging along its run before a saw pit, a
# side-wind fan before a pit with a bee above the landing, a skull bouncing in its cage over the
# path, an ice run into a pit where a stone head rises and a fire tile after it, an angry pig and
# a mushroom on either side of a swinging chain), a layered cake, then after a checkpoint the
# dragon's arena, fought from a perch and a walkway over its run: it spits water balls, and its
# death opens the door that ends the campaign.
course("B09", [
    (start(24, {8: "..........ooo"}), None),
    (section(30, rows={9: "....iiiiiiiiii........-----Z", 6: "........aaaa"}), None),
    (section(26, pits=(11, 12, 13), rows={4: "..........$$$$"}), lambda c: [
        Extra("trampomline", c + 7, 9, props={"forces": 13.0})]),
    (rest(), lambda c: [pad("addHeart", c + 4, 7)]),
    (section(34, pits=(20, 21, 22), rows={6: "..........bbb"}), lambda c: [
        *charger("rino", 0, c + 4, c + 11, "rinoB"),
        Extra("sawMove", c + 21, 9, at="cell", path=[(0, 0), (0, 4)], props={"speed": 1.5})]),
    (section(32, pits=(12, 13, 14), rows={5: "......................-----E"}), lambda c: [
        Extra("blueFan", c + 5, 9, props=WIND)]),
    (section(24, rows={6: "..........ccc"}), lambda c: [
        Extra("skull", c + 12, 3, "enemies", at="cell", props={"dirX": -1.0, "dirY": 1.0},
              marks=[(x, r) for x in (c + 8, c + 16) for r in (2, 3, 4)])]),
    (rest(), lambda c: [pad("iceBullectBonus", c + 4, 7)]),
    (section(30, pits=(16, 17, 18), rows={9: "..iiiiiiiiii", 6: "................bbb"}), lambda c: [
        Extra("fire", c + 25, 9, up=6, props={"time": 0.5}),
        Extra("rockHead", c + 17, 10, at="cell", path=[(0, 0), (0, 3)], props={"speed": 2.2, "horizontal": False})]),
    (section(30, rows={9: "......-----P..........------M"}), lambda c: [
        Extra("chainRotate", c + 15, 3, at="cell", props=CHAIN)]),
    (rest(), None),
    arena("water"),
])
