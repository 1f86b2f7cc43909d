# Ground with height for the level maker (run by tools/make_levels.py in its namespace, so
# section(), Extra, pad() and the tables are at hand).
#
# A terrain stretch is drawn by column heights instead of rows:
#   ground  one character per column: a digit is how many tiles the ground stands above the floor
#           (0 = the floor itself), '_' a pit (open down to the spikes);
#   roof    one character per column (shorter: no roof beyond): a digit d hangs a ceiling of
#           ground from the top row down through row d - 1, '.' none;
#   surface one character per column put in the air cell right on top of that column's ground
#           (zones i/s/m, fruit, coins), ' ' nothing;
#   rows    cells drawn over the rest as in section(): ledges '=', crates 'B', walls 'W', and '+'
#           for a heart (an addHeart pickup placed in that cell). The hearts, crates, coin boxes
#           and fruit drawn here are the stretch's cache: their objects are named "cache",
#           and `pocketleap --check-levels` checks that a player can reach each of them.
# Every stretch holds an optional route (a higher or a lower path that rejoins) and a cache that
# is hidden or hard to reach (a heart or a crate up a double-jump climb, fruit in a dell).
# Required jumps on the main route are kept to single jumps: steps of one tile and pits of two.

HEART = "+"
CACHE = "BQo"  # crates, coin boxes and fruit drawn in a stretch's rows


class Relief:
    """A terrain stretch as a course part: its rows and the extras its hearts place."""

    def __init__(self, ground, roof="", surface="", rows=None):
        width = len(ground)
        grid = [["."] * width for _ in range(12)]
        for x, h in enumerate(ground):
            if h == "_":
                continue
            for y in range(10 - int(h), 12):
                grid[y][x] = "#"
            if x < len(surface) and surface[x] != " ":
                grid[9 - int(h)][x] = surface[x]
        for x, d in enumerate(roof[:width]):
            if d.isdigit():
                for y in range(int(d)):
                    grid[y][x] = "#"
        self.hearts, self.caches = [], []
        for y, text in (rows or {}).items():
            for x, ch in enumerate(text[:width]):
                if ch == HEART:
                    self.hearts.append((x, y))
                elif ch != " ":
                    grid[y][x] = ch
                    if ch in CACHE:
                        self.caches.append((x, y))
        self.rows = ["".join(r) for r in grid]

    def part(self):
        hearts, caches = self.hearts, self.caches
        if not hearts and not caches:
            return self.rows, None
        # A "cache" extra only marks the layout cell whose object gets the name (see make_map).
        return self.rows, lambda c: ([pad("addHeart", c + x, y, name="cache") for x, y in hearts] +
                                     [pad("cache", c + x, y) for x, y in caches])


def _ground(*runs):
    """Column heights from (height, count) runs: _ground((0, 6), (1, 3)) == "000000111"."""
    return "".join(str(h) * n if h != "_" else "_" * n for h, n in runs)


# ---- the pieces, by theme ----------------------------------------------------------------------
# Each returns a Relief. Column numbers in the comments count from the stretch's left.

def meadow_hills():
    """Rolling meadow: one-tile steps up to a long hilltop and down again; ledges over the hilltop
    climb (double jumps) to a heart high above it."""
    g = _ground((0, 6), (1, 3), (2, 15), (1, 3), (0, 9))
    return Relief(g, surface=" " * 10 + "o o o", rows={1: " " * 20 + HEART, 2: " " * 19 + "===",
                                                       5: " " * 14 + "==="})


def meadow_dell():
    """A raised meadow with a dell: stepping stones carry the upper path over it, or a player drops
    into the dell for its fruit and crate and climbs out by two steps."""
    g = _ground((0, 6), (1, 1), (2, 1), (3, 4), (0, 8), (1, 1), (2, 1), (3, 4), (2, 1), (1, 1), (0, 5))
    return Relief(g, surface=" " * 12 + "oooooooo", rows={7: " " * 14 + "== ==", 8: " " * 16 + "B"})


def rocky_crag():
    """A rocky crag climbed in one-tile steps to a summit; a boulder ledge above it holds a heart
    for a double jump."""
    g = _ground((0, 5), (1, 3), (2, 3), (3, 3), (4, 6), (3, 3), (2, 3), (1, 3), (0, 7))
    return Relief(g, surface=" " * 15 + "$$$$", rows={2: " " * 17 + HEART, 3: " " * 16 + "==="})


def rocky_ledges():
    """Broken rock: islands over short pits, a boulder on the third to hop over, and a shelf over
    the boulder with a heart and a crate to head-butt."""
    g = _ground((0, 5), ("_", 2), (0, 4), ("_", 2), (0, 3), (1, 4), (0, 3), ("_", 2), (0, 6))
    return Relief(g, surface=" " * 18 + "ooo", rows={6: " " * 17 + "==", 5: " " * 18 + HEART, 3: " " * 17 + "B"})


def snow_slope():
    """A long snow slope: a climb in one-tile steps, a summit, and a long icy run down; a crate hangs
    over the summit, a double jump up."""
    g = _ground((0, 5), (1, 3), (2, 3), (3, 3), (4, 5), (3, 4), (2, 4), (1, 4), (0, 6))
    surf = " " * 19 + "i" * 16
    return Relief(g, surface=surf, rows={2: " " * 16 + "B"})


def snow_drifts():
    """Drifts over the ice: low mounds to hop, and a ledge over them with fruit and a heart."""
    g = _ground((0, 5), (1, 3), (0, 4), (1, 4), (0, 4), (1, 3), (0, 7))
    return Relief(g, surface=" " * 8 + "iiii" + " " * 4 + "iiii", rows={6: " " * 8 + "===",
                                                                       5: " " * 8 + "o" + HEART + "o"})


def forest_trunks():
    """Tree trunks of one, two and three tiles to climb, and a low canopy after them: jump on to the
    canopy for its heart, or drop down and run under it."""
    rows = {7: " " * 8 + "  W", 8: " " * 8 + " WW", 9: " " * 8 + "WWW",
            5: " " * 12 + "==========", 4: " " * 17 + HEART}
    return Relief(_ground((0, 30)), surface=" " * 13 + "o o o o", rows=rows)


def forest_stumps():
    """Stumps on the forest floor under a low canopy (four tiles of air), a crate in a gap of the
    canopy for a double jump."""
    rows = {9: " " * 7 + "W" + " " * 7 + "W", 5: " " * 4 + "====== B ======"}
    return Relief(_ground((0, 26)), surface=" " * 10 + "ooo", rows=rows)


def desert_dunes():
    """Dunes: sand up and down in one-tile steps, a ruin's lintel over the second crest with fruit
    and a heart on it."""
    g = _ground((0, 5), (1, 3), (2, 4), (1, 3), (0, 4), (1, 3), (2, 4), (1, 3), (0, 6))
    surf = " " * 8 + "ssss" + " " * 10 + "ssss"
    return Relief(g, surface=surf, rows={6: " " * 14 + "====", 5: " " * 15 + "o" + HEART + "o"})


def desert_ruins():
    """A buried ruin: broken walls half in the sand, a roof over its hall, and a crate under the roof
    beside the path."""
    g = _ground((0, 7), (1, 17), (0, 6))
    rows = {9: "   W", 6: " " * 9 + "W" * 12, 3: " " * 14 + "B"}
    return Relief(g, surface=" " * 11 + "ooo", rows={**rows, 5: " " * 13 + "o" + HEART + "o"})


def temple_terraces():
    """Stepped stone terraces up to a roofed gallery and down again; a ledge over the gallery's end
    holds a heart."""
    g = _ground((0, 5), (1, 3), (2, 3), (3, 10), (2, 3), (1, 3), (0, 6))
    roof = "." * 13 + "4" * 6
    return Relief(g, roof=roof, surface=" " * 14 + "$$$$", rows={4: " " * 21 + "===", 3: " " * 22 + HEART})


def temple_halls():
    """A temple hall under a low ceiling, raised floors one tile up, and a niche in the ceiling
    with a crate."""
    g = _ground((0, 6), (1, 6), (0, 3), (1, 6), (0, 6))
    roof = "." * 4 + "5" * 6 + "3" * 3 + "5" * 10
    return Relief(g, roof=roof, surface=" " * 7 + "ooo", rows={4: " " * 11 + "B"})


def lava_islands():
    """A lava cave: a low roof over islands in the lava, one tile up and down, and a ledge under the
    roof with a heart, a double jump up."""
    g = _ground((0, 6), ("_", 2), (0, 4), ("_", 2), (0, 3), (1, 3), (0, 3), ("_", 2), (0, 6))
    roof = "." * 3 + "5" * 25
    return Relief(g, roof=roof, surface=" " * 17 + "$$", rows={7: " " + "===", 6: "  " + HEART})


def lava_tunnel():
    """A lava tunnel: a very low roof, a raised shelf to step on and off, and a crate in a crack of
    the roof."""
    g = _ground((0, 5), (1, 8), (0, 5), (1, 4), (0, 6))
    roof = "." * 3 + "5" * 8 + "3" * 2 + "5" * 12
    return Relief(g, roof=roof, surface=" " * 7 + "ooo", rows={4: " " * 11 + "B"})


def candy_clouds():
    """Soft candy mounds and rounded platforms rising over them: the high path has fruit and a heart,
    the low path the mounds."""
    g = _ground((0, 6), (1, 4), (0, 4), (1, 4), (0, 4), (1, 4), (0, 6))
    rows = {6: " " * 10 + "===", 4: " " * 15 + "===", 2: " " * 19 + "===", 1: " " * 20 + "o" + HEART}
    return Relief(g, surface=" " * 21 + "ooo", rows=rows)


def candy_layers():
    """A layered cake: a plateau two steps up with a sugar-glaze top, and a crate high over it."""
    g = _ground((0, 5), (1, 3), (2, 10), (1, 3), (0, 6))
    return Relief(g, surface=" " * 9 + "iiiiii", rows={3: " " * 13 + "B"})


# ---- more pieces, so a theme has four and a level can hold several --------------------------------
# Few required jumps each (a step up is one, a pit one, a drop none), so a piece adds length and
# height without making the run a chain of hops.

def meadow_terrace():
    """A grassy terrace one step up, falling away to a lower meadow; ledges over the fall carry a
    high path on with fruit, and a crate hangs a double jump over their end."""
    g = _ground((0, 5), (1, 10), (0, 17))
    return Relief(g, surface=" " * 6 + "o o o", rows={6: " " * 17 + "======", 5: " " * 18 + "oooo",
                                                     2: " " * 22 + "B"})


def meadow_brook():
    """A brook in a dip between two grassy banks: down off the first bank, over the narrow water,
    up the far bank, and past it a log ledge over the path with fruit and a heart, a double jump
    up from the bank."""
    g = _ground((0, 6), (1, 6), (0, 3), ("_", 2), (0, 3), (1, 4), (0, 12))
    return Relief(g, surface=" " * 7 + "$$$", rows={6: " " * 24 + "=====", 5: " " * 25 + "o" + HEART + "o"})


def rocky_scree():
    """A scree slope: a climb of one-tile steps to a rock shoulder and a long fall of scree down
    to the path; a boulder ledge over the shoulder holds a crate and coins."""
    g = _ground((0, 5), (1, 3), (2, 3), (3, 6), (2, 4), (1, 4), (0, 7))
    return Relief(g, surface=" " * 14 + "$$$", rows={4: " " * 14 + "===", 1: " " * 15 + "B"})


def rocky_gorge():
    """A dry gorge: the path drops in to the gorge floor and climbs out by one-tile steps; a
    boulder bridge across the top is the high way, with a heart on it."""
    g = _ground((0, 4), (1, 2), (2, 6), (0, 10), (1, 2), (2, 5), (0, 6))
    return Relief(g, surface=" " * 13 + "oooooo", rows={5: " " * 12 + "=======", 4: " " * 15 + HEART})


def snow_icefield():
    """An ice field: a long sheet of ice over flat ground, a drift to hop at its end, and an
    icicle ledge high over the ice with fruit and a crate."""
    g = _ground((0, 26), (1, 4), (0, 6))
    return Relief(g, surface="  " + "i" * 20, rows={7: " " * 8 + "======", 6: " " * 9 + "oooo",
                                                   4: " " * 11 + "B"})


def snow_cornice():
    """A cornice: drifts climb to a snow shelf that ends in a long icy slide down; a cornice ledge
    over the slide holds a heart."""
    g = _ground((0, 4), (1, 4), (2, 8), (1, 6), (0, 10))
    surf = " " * 12 + "iiii" + "iiiiii" + "iiii"
    return Relief(g, surface=surf, rows={5: " " * 16 + "====", 4: " " * 17 + HEART + "o"})


def forest_boughs():
    """Boughs of a great tree: ledges of branch rising over the forest floor, each a jump above the
    last, to fruit and a heart up in the crown; the floor path runs on under them."""
    rows = {7: " " * 6 + "===", 5: " " * 11 + "===", 3: " " * 16 + "====", 2: " " * 17 + "o" + HEART + "o",
            9: " " * 24 + "W"}
    return Relief(_ground((0, 32)), surface=" " * 7 + "o   o", rows=rows)


def forest_hollow():
    """A hollow under the roots: the floor dips one tile under a low canopy of leaves (four tiles
    of air) and rises again; a crate hangs in a gap of the canopy, a double jump up."""
    g = _ground((1, 6), (0, 14), (1, 8))
    roof = "." * 6 + "6" * 5 + "." + "6" * 6
    return Relief(g, roof=roof, surface=" " * 8 + "oooooo", rows={6: " " * 11 + "B"})


def desert_dune_sea():
    """A sea of dunes: long sand crests two and three tiles high with firm troughs between; an
    old obelisk's top over the highest crest holds fruit and a heart."""
    g = _ground((0, 5), (1, 3), (2, 3), (3, 5), (2, 3), (1, 3), (0, 5), (1, 6), (0, 6))
    surf = " " * 13 + "ssss" + " " * 14 + "ssss"
    return Relief(g, surface=surf, rows={4: " " * 14 + "====", 3: " " * 15 + "o" + HEART})


def desert_tomb():
    """A buried tomb: the sand drops into its sunken hall under a fallen roof of stone, the way on
    climbs out by its stair; the roof is the high path, a crate under it for those who look."""
    g = _ground((1, 6), (0, 14), (1, 3), (2, 5), (0, 6))
    rows = {6: " " * 7 + "=" * 10, 5: " " * 9 + "$$$", 7: " " * 13 + "B"}
    return Relief(g, surface=" " * 10 + "ooo", rows=rows)


def temple_ziggurat():
    """A ziggurat: four stepped stone terraces up to its top and down the far side under a stone
    ceiling; an altar ledge over the top holds a heart, a double jump up."""
    g = _ground((0, 5), (1, 3), (2, 3), (3, 3), (4, 6), (3, 3), (2, 3), (1, 3), (0, 6))
    roof = "." * 20 + "4" * 9
    return Relief(g, roof=roof, surface=" " * 14 + "$$$$$$", rows={3: " " * 16 + "===", 2: " " * 17 + HEART})


def temple_colonnade():
    """A colonnade: a long hall under a stone ceiling, low plinths to hop, and a gallery ledge
    along the columns' tops with fruit and a crate at its end."""
    roof = "." * 4 + "3" * 26
    rows = {9: " " * 6 + "W" + " " * 21 + "W", 7: " " * 11 + "=" * 12, 6: " " * 12 + "o  o  o  o", 4: " " * 21 + "B"}
    return Relief(_ground((0, 34)), roof=roof, rows=rows)


def lava_stepping():
    """Stepping stones in a lava lake under the cave's roof: short islands, then a raised one with
    a crate in a notch of the roof over it."""
    g = _ground((0, 6), ("_", 2), (0, 3), ("_", 2), (0, 3), ("_", 2), (0, 5), (1, 3), (0, 6))
    roof = "." * 4 + "5" * 19 + "4" * 3 + "5" * 6
    return Relief(g, roof=roof, surface=" " * 8 + "ooo", rows={5: " " * 24 + "B"})


def lava_chimney():
    """A chimney in the cave: a raised shelf under the roof, then a shaft opening upwards with
    ledges to climb for a heart in the dark; the path runs on under the roof."""
    g = _ground((0, 5), (1, 10), (0, 15))
    roof = "." * 3 + "5" * 12 + "." * 6 + "5" * 9
    rows = {7: " " * 16 + "==", 4: " " * 18 + "==", 1: " " * 16 + "==", 0: " " * 16 + HEART}
    return Relief(g, roof=roof, surface=" " * 6 + "$$$$", rows=rows)


def candy_gumdrops():
    """Gumdrops: soft rounded mounds rising and sinking by one tile, and a row of small rounded
    platforms over them with fruit and a crate on top."""
    g = _ground((0, 5), (1, 2), (2, 4), (1, 2), (0, 4), (1, 2), (2, 4), (1, 2), (0, 6))
    rows = {5: " " * 9 + "==" + " " * 3 + "o" + " " * 6 + "==", 4: " " * 9 + "o" + " " * 11 + "o",
            6: " " * 13 + "===", 2: " " * 22 + "B"}
    return Relief(g, rows=rows)


def candy_wafers():
    """Wafer stairs: layered wafer ledges climbing up over a glazed floor and down again, a heart
    on the top wafer; the floor path slides on under them."""
    rows = {7: " " * 6 + "====" + " " * 14 + "====", 5: " " * 10 + "====" + " " * 6 + "====", 3: " " * 14 + "======",
            2: " " * 16 + "o" + HEART + "o"}
    return Relief(_ground((0, 34)), surface=" " * 4 + "i" * 20, rows=rows)


# Each theme's pieces: the first two are the ones its levels were first laid out with.
TERRAIN = {"C": (meadow_hills, meadow_dell, meadow_terrace, meadow_brook),
           "R": (rocky_crag, rocky_ledges, rocky_scree, rocky_gorge),
           "S": (snow_slope, snow_drifts, snow_icefield, snow_cornice),
           "N": (forest_trunks, forest_stumps, forest_boughs, forest_hollow),
           "D": (desert_dunes, desert_ruins, desert_dune_sea, desert_tomb),
           "T": (temple_terraces, temple_halls, temple_ziggurat, temple_colonnade),
           "H": (lava_islands, lava_tunnel, lava_stepping, lava_chimney),
           "B": (candy_clouds, candy_layers, candy_gumdrops, candy_wafers)}
# How many terrain stretches a level first had: one, and two for the later themes' levels named
# in TWO_PIECES.
TWO_PIECES = {t + "%02d" % k for t in "THB" for k in range(9)}
# The campaign grows: how many more pieces each level gets after those, so that par runs from
# about 40 s in the meadow to about 80 s at the candy land's end (a piece adds 4 to 9 s: the
# desert's sand is slow). A level that is long already gets fewer.
MORE_PIECES = {
    "R": (0, 1, 1, 1, 1, 2, 2, 2, 1), "S": (1, 1, 1, 2, 2, 2, 2, 2, 2),
    "N": (2, 3, 3, 2, 4, 3, 4, 2, 3), "D": (0, 2, 1, 2, 1, 1, 0, 1, 1),
    "T": (0, 1, 1, 1, 1, 1, 1, 1, 0), "H": (1, 2, 2, 1, 3, 3, 2, 3, 1),
    "B": (2, 3, 2, 4, 4, 5, 5, 4, 4)}
# The meadow's levels keep their length: every level of four takes one of the meadow's other two
# pieces instead of its first one.


# Each piece's optional route and cache in a few words, for the level table (docs/levels.md).
ROUTES = {
    "meadow_hills": ("ledges over the hilltop", "a heart up two double jumps"),
    "meadow_dell": ("stepping stones over a dell, or the dell below", "fruit and a crate in the dell"),
    "rocky_crag": ("a boulder ledge over the summit", "a heart on it"),
    "rocky_ledges": ("a shelf over the first step", "a heart and a crate on it"),
    "snow_slope": ("the summit of the slope", "a crate a double jump over it"),
    "snow_drifts": ("a ledge over the ice", "fruit and a heart on it"),
    "forest_trunks": ("the canopy top, or the floor under it", "a heart on the canopy"),
    "forest_stumps": ("the floor under a low canopy", "a crate in the canopy's gap"),
    "desert_dunes": ("a lintel over the dip between dunes", "fruit and a heart on it"),
    "desert_ruins": ("the ruin's roof, or its hall", "fruit, a heart and a crate on the roof"),
    "temple_terraces": ("a ledge past the roofed gallery", "a heart on it"),
    "temple_halls": ("a niche in the hall's ceiling", "a crate in it"),
    "lava_islands": ("a ledge under the roof before the islands", "a heart on it"),
    "lava_tunnel": ("a crack in the tunnel's roof", "a crate in it"),
    "candy_clouds": ("rounded platforms rising over the mounds", "fruit and a heart on the top one"),
    "candy_layers": ("the glazed top of the cake", "a crate a double jump over it"),
    "meadow_terrace": ("ledges over the fall from the terrace", "fruit on them, a crate over their end"),
    "meadow_brook": ("a log ledge past the brook's far bank", "fruit and a heart on it"),
    "rocky_scree": ("a boulder ledge over the shoulder", "coins, and a crate over it"),
    "rocky_gorge": ("the boulder bridge over the gorge, or its floor", "a heart on the bridge, fruit on the floor"),
    "snow_icefield": ("an icicle ledge over the ice field", "fruit on it, a crate over it"),
    "snow_cornice": ("the cornice over the icy slide", "a heart and fruit on it"),
    "forest_boughs": ("boughs climbing to the crown", "fruit and a heart in the crown"),
    "forest_hollow": ("the hollow under the canopy", "a crate in the canopy's gap"),
    "desert_dune_sea": ("the obelisk over the highest crest", "fruit and a heart on it"),
    "desert_tomb": ("the tomb's fallen roof, or its sunken hall", "coins on the roof, a crate under it"),
    "temple_ziggurat": ("an altar ledge over the ziggurat's top", "a heart on it"),
    "temple_colonnade": ("the gallery along the columns", "fruit on it, a crate over its end"),
    "lava_stepping": ("a notch in the roof over the raised island", "a crate in it"),
    "lava_chimney": ("ledges up the chimney", "a heart at its top"),
    "candy_gumdrops": ("rounded platforms over the gumdrops", "fruit on them, a crate over the last"),
    "candy_wafers": ("wafer stairs over the glazed floor", "fruit and a heart on the top wafer"),
}


# The levels laid out with terrain so far (each needs its replay recorded again when it changes).
WITH_TERRAIN = {"C00", "C03", "R02", "S02", "N02", "D02", "T02", "H02", "B02",
                "C05", "R04", "S04", "N04", "D04", "T04", "H04", "B04",
                "day_1", "day_2", "day_3", "day_4", "day_5", "day_6", "day_7",
                "C01", "C04", "C07", "C08", "R00", "R01", "R03", "R05", "R06", "R07",
                "S00", "S01", "S03", "S05", "S06", "S07", "S08", "N00", "N01", "N03", "N05",
                "N06", "N08", "D00", "D01", "D03", "D06", "D07", "D08", "T00", "T01", "T03",
                "T05", "T07", "T08", "H00", "H01", "H03", "H05", "H08", "B00", "B05", "B07",
                "B01", "B03", "B06", "B08", "C02", "C06", "D05", "H06", "H07", "N07", "R08", "T06"}


def terrain_pieces(name):
    """The terrain pieces of a level, in theme character, so neighbouring levels differ: the one or
    two a level was first laid out with (alternating between the theme's first two pieces), then
    MORE_PIECES of the theme's other two, the first of them alternating too. A boss level gets
    none, its arena being long already."""
    if name not in WITH_TERRAIN:
        return []
    letter = name[0]
    pieces = TERRAIN[letter]
    k = int(name[1:]) if name[1:].isdigit() else 0
    if letter == "C":
        return [pieces[k % 4] if k % 4 >= 2 else pieces[k % 2]]
    n = 2 if name in TWO_PIECES and not name.endswith("9") else 1
    first = [pieces[(k + i) % 2] for i in range(n)]
    more = MORE_PIECES[letter][k] if k < 9 else 0
    # The others: the theme's new pieces in turn, then its first two again for the longest levels.
    order = [pieces[2 + k % 2], pieces[2 + (k + 1) % 2], pieces[(k + 1) % 2], pieces[k % 2]]
    return first + [order[i % 4] for i in range(more)]


def terrain_for(name):
    """The terrain stretches of a level as course parts."""
    return [piece().part() for piece in terrain_pieces(name)]


def terrain_split(name):
    """A level's terrain stretches as (first, more): the pieces it was first laid out with, and
    those MORE_PIECES added."""
    parts = terrain_for(name)
    k = int(name[1:]) if name[1:].isdigit() else 0
    more = MORE_PIECES.get(name[0], ())[k] if name in WITH_TERRAIN and k < 9 and name[0] in MORE_PIECES else 0
    return parts[:len(parts) - more], parts[len(parts) - more:]


# The opening: the first screen of each level is its own. Fruit and coins over the path in a
# pattern picked by the level's number, and a theme-coloured ledge high over the start at a column
# picked by the level's number too (out of jumping reach: the opening is for running).
OPENING_FRUIT = ["ooo", "o.o.o", "oo..oo", "$ooo$", "o...o...o", "oooo", "$.$.$", "o.$.o", "oo$oo", "$$$"]

# Over the opening's run, each level also gets one of these shapes in its theme's ground, high
# enough (four tiles and more over the floor) that a player running on passes well under them:
# rows of the stretch as {row: text}, drawn from column 4. They hold no pickups, so what a run
# meets and collects there is the same in every level.
OVERHEAD = [
    # an island floating over the path
    {5: "    =====", 4: "     ==="},
    # a stair of ledges up into the sky
    {5: " ===", 3: "     ===", 1: "         ==="},
    # an overhang of rock over the start, a ledge hung under its lip
    {0: "##############", 1: "##############", 2: "  ####    ####", 5: "      ==="},
    # two ledges one over the other
    {5: "   ====", 2: "         ===="},
    # a bridge of short ledges with gaps
    {5: "  ==  ==  ==  =="},
    # a pillar of ground hanging from the sky over a ledge
    {0: "     ###", 1: "     ###", 2: "     ###", 5: "    ====="},
]


def overhead(name, clear_sky=False):
    """The shape over a level's opening: picked by the level's number and theme so that neighbours
    (and each level's neighbour in the next theme) differ; with `clear_sky` (something of the
    level's own flies there) the next shape that leaves the top three rows free."""
    n, t = (int(name[1:]) if name[1:].isdigit() else 0), max(0, "CRSNDTHB".find(name[0]))
    k = (n + 2 * t) % len(OVERHEAD)
    while clear_sky and min(OVERHEAD[k]) < 3:
        k = (k + 1) % len(OVERHEAD)
    return {row: "...." + text.replace(" ", ".") for row, text in OVERHEAD[k].items()}


def opening(name, width=24, clear_sky=False):
    n, t = (int(name[1:]) if name[1:].isdigit() else 0), max(0, "CRSNDTHB".find(name[0]))
    fruit = OPENING_FRUIT[(n + t) % len(OPENING_FRUIT)]
    fruit_row = 7 + (n // 2 + t) % 2
    if name.endswith("9"):
        # A boss level keeps its first opening: a ledge high over the start.
        ledge = "=" * (3 + (n + 2 * t) % 3)
        at = 6 + (5 * n + 3 * t) % 11
        return start(width, {fruit_row: "." * (8 + n % 4) + fruit, 4: "." * at + ledge})
    return start(width, {**overhead(name, clear_sky), fruit_row: "." * (8 + n % 4) + fruit})
