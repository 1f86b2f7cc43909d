#!/usr/bin/env python3
"""Turns a level map's placed objects into Tiled tile objects, so Tiled shows each as its icon.

    python3 tools/tiled_objects.py content/levels/C03.tmj [-o OUT.tmj]     (default: in place)

A map written with point objects opens in Tiled with every object as a dot. This adds the icon
tileset content/art/objects.tsj (written by `pocketleap --export-art content/art`: one tile per
object class, its image the object's icon, its class the template's name) to the map's tilesets
and gives each object with a class the icon tile of its class (of the far backdrop, the tile of
its theme): "gid" and the icon's width and height. The palette's tiles are aligned at their
bottom centre ("objectalignment" "bottom"), which is where the game places a tile object, so x
and y stay where the point was and the level plays exactly as before. Objects without a class
(patrol lines, points, markers) and classes without an icon stay as they are.

A generator can call with_icons(map_dict, map_path) on each map before writing it.
"""
import argparse
import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ICON_TILESET = os.path.join(ROOT, "content", "art", "objects.tsj")


def tile_for(tiles, o):
    """The palette tile of object `o`: of the tiles of its class whose properties it has (the far
    backdrop has one a theme, told apart by the picture it sets), the one setting the most."""
    cls = o.get("class") or o.get("type")
    own = {p["name"]: p.get("value") for p in o.get("properties", [])}
    best = None
    for t in tiles.get(cls, []):
        props = {p["name"]: p.get("value") for p in t.get("properties", [])}
        if all(own.get(n) == v for n, v in props.items()) and (best is None or len(props) > len(best.get("properties", []))):
            best = t
    return best


def palette_of(map_path):
    """The palette of the content folder the map is in (the folder above its own), else ours."""
    own = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(map_path))), "art", "objects.tsj")
    return own if os.path.exists(own) else ICON_TILESET


def with_icons(m, map_path, tileset_path=None):
    """The map `m` (a Tiled map dict, saved at map_path) with its class objects as icon tiles."""
    tileset_path = tileset_path or palette_of(map_path)
    ts = json.load(open(tileset_path, encoding="utf-8"))
    tiles = {}
    for t in ts["tiles"]:
        tiles.setdefault(t.get("type") or t.get("class"), []).append(t)
    # The palette's tile objects stand on their point: x, y is the bottom centre of the icon.
    centred = ts.get("objectalignment") == "bottom"
    source = os.path.relpath(tileset_path, os.path.dirname(os.path.abspath(map_path))).replace(os.sep, "/")
    name = os.path.basename(tileset_path)
    sets = [s for s in m.get("tilesets", []) if os.path.basename(s.get("source", "")) != name]
    first = max([s.get("firstgid", 1) + s.get("tilecount", 0) for s in sets] + [1])
    m["tilesets"] = sets + [{"firstgid": first, "source": source}]
    for layer in m.get("layers", []):
        for o in layer.get("objects", []) or []:
            t = tile_for(tiles, o)
            if t is None:
                continue
            if "gid" in o and not centred:  # already an icon: back to its point first
                o["x"] = o["x"] + o.get("width", 0) / 2
            o.pop("point", None)
            o["gid"] = first + t["id"]
            o["width"], o["height"] = t["imagewidth"], t["imageheight"]
            if not centred:
                o["x"] = o["x"] - t["imagewidth"] / 2
    return m


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("map")
    ap.add_argument("-o", "--out", help="where to write (default: the map itself)")
    a = ap.parse_args()
    out = a.out or a.map
    m = json.load(open(a.map, encoding="utf-8"))
    with open(out, "w", encoding="utf-8") as f:
        json.dump(with_icons(m, out), f, indent=1)
        f.write("\n")
    print("tiled_objects: wrote " + out)


if __name__ == "__main__":
    main()
