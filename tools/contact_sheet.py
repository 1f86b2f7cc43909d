#!/usr/bin/env python3
"""Renders every level map into one contact sheet: a small picture of each level in a grid, each
labelled with its name (the campaign in map order, then the daily levels and the rest).

    python3 tools/contact_sheet.py [--out levels.png] [--width 1000] [--columns 2] [NAME ...]
    python3 tools/contact_sheet.py --screenshots --binary build/pocketleap [--size 320x180]
                                   [--columns 10] [--seconds 1] [--jobs 4] [NAME ...]

By default each picture is the whole map, drawn from its tile layers and its objects with the
exported art in content/art (tiles/tiles_X.png and an icon per object class, icons/CLASS.png, as
`pocketleap --export-art content/art` writes them), scaled to --width; objects are drawn twice the
map's scale so enemies and traps stay visible. With --screenshots each picture is the game's own
view of the level's start (pocketleap --screenshot FILE --level NAME, HUD included). The sheet is
put together with nothing but the standard library (PNG read and written with zlib).
"""
import argparse
import concurrent.futures
import json
import os
import re
import struct
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LEVELS = os.path.join(ROOT, "content", "levels")
ART = os.path.join(ROOT, "content", "art")
THEMES = "CRSNDTHB"

# ---- PNG --------------------------------------------------------------------------------------


def read_png(path):
    """(width, height, rows): rows of RGBA bytes. 8-bit RGB/RGBA, not interlaced (what SDL writes)."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + ": not a PNG")
    pos, idat, w = 8, [], None
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if kind == b"IHDR":
            w, h, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise ValueError(path + ": only 8-bit RGB/RGBA PNGs without interlacing")
            bpp = 4 if colour == 6 else 3
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    raw = zlib.decompress(b"".join(idat))
    stride = w * bpp
    rows, prev = [], bytearray(stride)
    for y in range(h):
        f = raw[y * (stride + 1)]
        cur = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if f == 1:
            for i in range(bpp, stride):
                cur[i] = (cur[i] + cur[i - bpp]) & 255
        elif f == 2:
            cur = bytearray((a + b) & 255 for a, b in zip(cur, prev))
        elif f == 3:
            for i in range(stride):
                left = cur[i - bpp] if i >= bpp else 0
                cur[i] = (cur[i] + ((left + prev[i]) >> 1)) & 255
        elif f == 4:
            for i in range(stride):
                a = cur[i - bpp] if i >= bpp else 0
                b = prev[i]
                c = prev[i - bpp] if i >= bpp else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                cur[i] = (cur[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prev = cur
        if bpp == 3:
            rgba = bytearray(w * 4)
            rgba[0::4], rgba[1::4], rgba[2::4] = cur[0::3], cur[1::3], cur[2::3]
            rgba[3::4] = b"\xff" * w
            cur = rgba
        rows.append(cur)
    return w, h, rows


def write_png(path, w, h, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + bytes(r) for r in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


# ---- labels: a 5x7 pixel font for level names -------------------------------------------------

FONT = {
    "A": "01110 10001 10001 11111 10001 10001 10001", "B": "11110 10001 10001 11110 10001 10001 11110",
    "C": "01110 10001 10000 10000 10000 10001 01110", "D": "11110 10001 10001 10001 10001 10001 11110",
    "E": "11111 10000 10000 11110 10000 10000 11111", "F": "11111 10000 10000 11110 10000 10000 10000",
    "G": "01110 10001 10000 10111 10001 10001 01111", "H": "10001 10001 10001 11111 10001 10001 10001",
    "I": "01110 00100 00100 00100 00100 00100 01110", "J": "00111 00010 00010 00010 00010 10010 01100",
    "K": "10001 10010 10100 11000 10100 10010 10001", "L": "10000 10000 10000 10000 10000 10000 11111",
    "M": "10001 11011 10101 10101 10001 10001 10001", "N": "10001 11001 10101 10011 10001 10001 10001",
    "O": "01110 10001 10001 10001 10001 10001 01110", "P": "11110 10001 10001 11110 10000 10000 10000",
    "Q": "01110 10001 10001 10001 10101 10010 01101", "R": "11110 10001 10001 11110 10100 10010 10001",
    "S": "01111 10000 10000 01110 00001 00001 11110", "T": "11111 00100 00100 00100 00100 00100 00100",
    "U": "10001 10001 10001 10001 10001 10001 01110", "V": "10001 10001 10001 10001 10001 01010 00100",
    "W": "10001 10001 10001 10101 10101 10101 01010", "X": "10001 10001 01010 00100 01010 10001 10001",
    "Y": "10001 10001 01010 00100 00100 00100 00100", "Z": "11111 00001 00010 00100 01000 10000 11111",
    "0": "01110 10011 10101 10101 11001 10001 01110", "1": "00100 01100 00100 00100 00100 00100 01110",
    "2": "01110 10001 00001 00010 00100 01000 11111", "3": "11110 00001 00001 01110 00001 00001 11110",
    "4": "00010 00110 01010 10010 11111 00010 00010", "5": "11111 10000 11110 00001 00001 10001 01110",
    "6": "00110 01000 10000 11110 10001 10001 01110", "7": "11111 00001 00010 00100 01000 01000 01000",
    "8": "01110 10001 10001 01110 10001 10001 01110", "9": "01110 10001 10001 01111 00001 00010 01100",
    "_": "00000 00000 00000 00000 00000 00000 11111", "-": "00000 00000 00000 11111 00000 00000 00000",
    " ": "00000 00000 00000 00000 00000 00000 00000", "?": "01110 10001 00001 00010 00100 00000 00100",
}


def draw_text(rows, x, y, text, scale=2, colour=(255, 255, 255, 255)):
    for ch in text.upper():
        glyph = FONT.get(ch, FONT["?"]).split()
        for gy, line in enumerate(glyph):
            for gx, bit in enumerate(line):
                if bit == "1":
                    for sy in range(scale):
                        row = rows[y + gy * scale + sy]
                        for sx in range(scale):
                            px = (x + gx * scale + sx) * 4
                            row[px:px + 4] = bytes(colour)
        x += 6 * scale


def fill(rows, x, y, w, h, colour):
    for j in range(y, y + h):
        rows[j][x * 4:(x + w) * 4] = bytes(colour) * w


# ---- the sheet --------------------------------------------------------------------------------


def level_names(only):
    """The maps in sheet order: the campaign (theme by theme), the daily levels, then the rest."""
    names = sorted(f[:-4] for f in os.listdir(LEVELS) if f.endswith(".tmj"))
    if only:
        missing = [n for n in only if n not in names]
        if missing:
            sys.exit("contact_sheet: no map for " + " ".join(missing))
        names = list(only)

    def key(n):
        m = re.fullmatch(r"([A-Z])(\d\d)", n)
        if m and m.group(1) in THEMES:
            return (0, THEMES.index(m.group(1)), int(m.group(2)), n)
        m = re.fullmatch(r"day_(\d+)", n)
        if m:
            return (1, 0, int(m.group(1)), n)
        return (2, 0, 0, n)
    return sorted(names, key=key)


SKY = {"N": (0x2a, 0x30, 0x58), "H": (0x3a, 0x1c, 0x1c), "T": (0x6a, 0x8a, 0x9a)}
_images = {}


def art_image(rel):
    """An exported PNG under content/art as (w, h, rows), or None when there is none."""
    if rel not in _images:
        path = os.path.join(ART, rel)
        _images[rel] = read_png(path) if os.path.exists(path) else None
    return _images[rel]


def overview(name, width):
    """(w, h, rows): the whole map at `width` pixels across."""
    m = json.load(open(os.path.join(LEVELS, name + ".tmj"), encoding="utf-8"))
    tw, th = m.get("tilewidth", 32), m.get("tileheight", 32)
    mw, mh = m["width"] * tw, m["height"] * th
    scale = width / float(mw)
    height = max(1, int(round(mh * scale)))
    sky = SKY.get(name[0], (0x6c, 0xb4, 0xee)) if re.fullmatch(r"[A-Z]\d\d", name) else (0x6c, 0xb4, 0xee)
    rows = [bytearray(bytes(sky + (255,)) * width) for _ in range(height)]
    sets = sorted(m.get("tilesets", []), key=lambda t: -t.get("firstgid", 1))
    layers = [l for l in m["layers"] if l.get("type") == "tilelayer" and l.get("visible", True)]
    for layer in layers:
        lw, data = layer["width"], layer["data"]
        for oy in range(height):
            my = int(oy / scale)
            ty, py = my // th, my % th
            row = rows[oy]
            for ox in range(width):
                mx = int(ox / scale)
                gid = data[ty * lw + mx // tw] & 0x1FFFFFFF if ty < layer["height"] else 0
                if not gid:
                    continue
                ts = next((t for t in sets if gid >= t.get("firstgid", 1)), None)
                img = art_image("tiles/%s.png" % ts["name"]) if ts else None
                if not img:
                    continue
                index, cols = gid - ts["firstgid"], ts.get("columns", 8)
                sx, sy = (index % cols) * tw + mx % tw, (index // cols) * th + py
                if sy < img[1] and sx < img[0]:
                    px = img[2][sy][sx * 4:sx * 4 + 4]
                    if px[3] > 127:
                        row[ox * 4:ox * 4 + 4] = px
    big = max(scale * 2, 0.15)  # objects twice the map's scale (at least a few pixels)
    for layer in m["layers"]:
        if layer.get("type") != "objectgroup" or not layer.get("visible", True):
            continue
        for o in layer.get("objects", []):
            cls = o.get("class") or o.get("type")
            icon = art_image("icons/%s.png" % cls) if cls and o.get("visible", True) else None
            if not icon or cls == "backGroundMove":
                continue
            iw, ih = max(1, int(icon[0] * big)), max(1, int(icon[1] * big))
            x0, y0 = int(o["x"] * scale - iw / 2), int(o["y"] * scale - ih)
            for j in range(ih):
                if not 0 <= y0 + j < height:
                    continue
                src = icon[2][min(icon[1] - 1, int(j / big))]
                row = rows[y0 + j]
                for i in range(iw):
                    if 0 <= x0 + i < width:
                        sx = min(icon[0] - 1, int(i / big))
                        px = src[sx * 4:sx * 4 + 4]
                        if px[3] > 127:
                            row[(x0 + i) * 4:(x0 + i) * 4 + 4] = px
    return width, height, rows


def screenshot(binary, name, size, seconds, folder):
    out = os.path.join(folder, name + ".png")
    data = os.path.join(folder, "data-" + name)
    cmd = [binary, "--screenshot", out, "--level", name, "--size", size, "--seconds", str(seconds), "--data-dir", data]
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=300)
    if r.returncode != 0 or not os.path.exists(out):
        raise RuntimeError("%s: screenshot failed (%d): %s" % (name, r.returncode, r.stdout.strip()[-400:]))
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--out", default="levels.png")
    ap.add_argument("--width", type=int, default=1000, help="each map's picture, pixels across")
    ap.add_argument("--columns", type=int, help="pictures per row (default 2, 10 with --screenshots)")
    ap.add_argument("--screenshots", action="store_true", help="the game's view of each level's start instead")
    ap.add_argument("--binary", default=os.path.join(ROOT, "build", "pocketleap"), help="with --screenshots")
    ap.add_argument("--size", default="320x180", help="with --screenshots: each picture, WIDTHxHEIGHT")
    ap.add_argument("--seconds", type=float, default=1.0, help="with --screenshots: game time before each")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("names", nargs="*", help="levels to show (default: every map)")
    a = ap.parse_args()
    names = level_names(a.names)
    pictures = {}
    if a.screenshots:
        if not re.fullmatch(r"\d+x\d+", a.size):
            sys.exit("contact_sheet: --size needs WIDTHxHEIGHT")
        tmp = tempfile.TemporaryDirectory(prefix="pl-sheet-")
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, a.jobs)) as pool:
            files = list(pool.map(lambda n: screenshot(a.binary, n, a.size, a.seconds, tmp.name), names))
        pictures = {n: read_png(f) for n, f in zip(names, files)}
        tmp.cleanup()
    else:
        if not os.path.exists(os.path.join(ART, "tiles")):
            sys.exit("contact_sheet: no exported art in content/art: run pocketleap --export-art content/art")
        pictures = {n: overview(n, a.width) for n in names}
    cols = max(1, min(a.columns or (10 if a.screenshots else 2), len(names)))
    cw = max(p[0] for p in pictures.values())
    label_h, gap = 22, 4
    grid = [names[i:i + cols] for i in range(0, len(names), cols)]
    heights = [max(pictures[n][1] for n in row) for row in grid]
    W = gap + cols * (cw + gap)
    H = gap + sum(h + label_h + gap for h in heights)
    sheet = [bytearray(b"\x20\x20\x28\xff" * W) for _ in range(H)]
    y = gap
    for row, rh in zip(grid, heights):
        for c, name in enumerate(row):
            x = gap + c * (cw + gap)
            w, h, rows = pictures[name]
            for j in range(h):
                sheet[y + label_h + j][x * 4:(x + w) * 4] = rows[j][:w * 4]
            fill(sheet, x, y, cw, label_h, (0x10, 0x10, 0x18, 0xff))
            draw_text(sheet, x + 4, y + 4, name)
        y += rh + label_h + gap
    write_png(a.out, W, H, sheet)
    print("contact_sheet: %d level(s), %dx%d, written to %s" % (len(names), W, H, a.out))


if __name__ == "__main__":
    main()
