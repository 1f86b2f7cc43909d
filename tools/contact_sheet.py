#!/usr/bin/env python3
"""Renders every level map into one contact sheet: a small screenshot of each level in a grid,
each labelled with its name (the campaign in map order, then the daily levels and the rest).

    python3 tools/contact_sheet.py --binary build/pocketleap [--out levels.png] [--size 320x180]
                                   [--columns 10] [--seconds 1] [--jobs 4] [NAME ...]

The pictures come from the game itself (pocketleap --screenshot FILE --level NAME); the sheet is
put together here with nothing but the standard library (PNG read and written with zlib).
"""
import argparse
import concurrent.futures
import os
import re
import struct
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LEVELS = os.path.join(ROOT, "content", "levels")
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
    ap.add_argument("--binary", default=os.path.join(ROOT, "build", "pocketleap"))
    ap.add_argument("--out", default="levels.png")
    ap.add_argument("--size", default="320x180", help="each screenshot, WIDTHxHEIGHT")
    ap.add_argument("--columns", type=int, default=10)
    ap.add_argument("--seconds", type=float, default=1.0, help="game time before each picture")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("names", nargs="*", help="levels to show (default: every map)")
    a = ap.parse_args()
    m = re.fullmatch(r"(\d+)x(\d+)", a.size)
    if not m:
        sys.exit("contact_sheet: --size needs WIDTHxHEIGHT")
    sw, sh = int(m.group(1)), int(m.group(2))
    names = level_names(a.names)
    label_h, gap = 22, 4
    cols = max(1, min(a.columns, len(names)))
    grid_rows = (len(names) + cols - 1) // cols
    W = gap + cols * (sw + gap)
    H = gap + grid_rows * (sh + label_h + gap)
    sheet = [bytearray(b"\x20\x20\x28\xff" * W) for _ in range(H)]
    with tempfile.TemporaryDirectory(prefix="pl-sheet-") as tmp:
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, a.jobs)) as pool:
            shots = dict(zip(names, pool.map(lambda n: screenshot(a.binary, n, a.size, a.seconds, tmp), names)))
        for i, name in enumerate(names):
            x = gap + (i % cols) * (sw + gap)
            y = gap + (i // cols) * (sh + label_h + gap)
            w, h, rows = read_png(shots[name])
            for j in range(min(h, sh)):
                sheet[y + label_h + j][x * 4:(x + min(w, sw)) * 4] = rows[j][:min(w, sw) * 4]
            fill(sheet, x, y, sw, label_h, (0x10, 0x10, 0x18, 0xff))
            draw_text(sheet, x + 4, y + 4, name)
    write_png(a.out, W, H, sheet)
    print("contact_sheet: %d level(s), %dx%d, written to %s" % (len(names), W, H, a.out))


if __name__ == "__main__":
    main()
