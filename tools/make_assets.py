#!/usr/bin/python3
"""Draws every embedded picture and object text of quondemo into assets/.

    tools/make_assets.py                 write all assets
    tools/make_assets.py splash wire     write only the named ones
    tools/make_assets.py --preview DIR   also render PNG previews into DIR

The pictures come from DejaVu fonts and PIL drawing; the stroke fonts are
defined below as polylines on a 15 x 15 grid. Output is deterministic, so a
rerun on an unchanged script rewrites identical files.
"""

import os
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ASSETS = os.path.join(ROOT, "assets")
FONTS = "/usr/share/fonts/truetype/dejavu/"
PREVIEW = None


def font(name, size):
    return ImageFont.truetype(FONTS + name, size)


# ---------------------------------------------------------------------------
# PNM writers. The demo reads bitmap bit 1 as white, so a P4 here stores 1
# wherever the "L" picture is bright (>= 128).

def write(name, data):
    with open(os.path.join(ASSETS, name), "wb") as f:
        f.write(data)


def pbm_bytes(img):
    img = img.convert("L")
    w, h = img.size
    px = img.load()
    out = bytearray(b"P4\n%d %d\n" % (w, h))
    for y in range(h):
        for bx in range(0, w, 8):
            byte = 0
            for b in range(8):
                x = bx + b
                if x < w and px[x, y] >= 128:
                    byte |= 0x80 >> b
            out.append(byte)
    return bytes(out)


def pgm_bytes(img):
    img = img.convert("L")
    return b"P5\n%d %d\n255\n" % img.size + img.tobytes()


def ppm_bytes(img):
    img = img.convert("RGB")
    return b"P6\n%d %d\n255\n" % img.size + img.tobytes()


def preview(name, img, zoom=1):
    if PREVIEW:
        if zoom != 1:
            img = img.resize((img.width * zoom, img.height * zoom), Image.NEAREST)
        img.save(os.path.join(PREVIEW, name + ".png"))


# ---------------------------------------------------------------------------
# The demo's own colour tables and image steps, for composing previews the way
# the program will show them.

def rainbow(i):
    i %= 1536
    k = i % 256
    seg = i // 256
    return [(255, k, 0), (255 - k, 255, 0), (0, 255, k),
            (0, 255 - k, 255), (k, 0, 255), (255, 0, 255 - k)][seg]


def splash_backdrop(step=5):
    """The start-up picture the logo is added onto: rainbow diamonds and a
    red-to-yellow disc."""
    img = Image.new("RGB", (256, 256))
    px = img.load()
    cx = cy = 128

    def grad(x0, y0, c0, x1, y1, c1):
        n = max(abs(x1 - x0), abs(y1 - y0))
        for t in range(n + 1):
            x = x0 + (x1 - x0) * t // max(n, 1)
            y = y0 + (y1 - y0) * t // max(n, 1)
            if 0 <= x < 256 and 0 <= y < 256:
                px[x, y] = tuple(a + (b - a) * t // max(n, 1) for a, b in zip(c0, c1))

    for i in range(256):
        h = i * step
        q = [rainbow(h + 384 * k) for k in range(4)]
        grad(cx - i, cy, q[0], cx, cy - i, q[1])
        grad(cx, cy - i, q[1], cx + i, cy, q[2])
        grad(cx + i, cy, q[2], cx, cy + i, q[3])
        grad(cx, cy + i, q[3], cx - i, cy, q[0])
    d = ImageDraw.Draw(img)
    for j in range(64):
        r = 64 - j
        d.ellipse((cx - r, cy - r, cx + r, cy + r), fill=rainbow(4 * j))
    return img


def invert(img):
    return ImageChops.invert(img.convert("RGB"))


def edges(img):
    """Edge map: per channel, the clamped sum of absolute differences to seven
    neighbours (all but the left one); the border stays black."""
    src = img.convert("RGB")
    w, h = src.size
    s = src.load()
    out = Image.new("RGB", (w, h))
    o = out.load()
    nb = [(1, 0), (0, -1), (0, 1), (-1, -1), (1, -1), (-1, 1), (1, 1)]
    for y in range(1, h - 1):
        for x in range(1, w - 1):
            m = s[x, y]
            acc = [0, 0, 0]
            for dx, dy in nb:
                n = s[x + dx, y + dy]
                for c in range(3):
                    acc[c] += abs(n[c] - m[c])
            o[x, y] = tuple(min(255, a) for a in acc)
    return out


def blit_key(src, dst, at=(0, 0)):
    """Copies src onto dst, skipping exact-black source pixels."""
    mask = src.convert("RGB").point(lambda v: 255 if v else 0).convert("L")
    mask = mask.point(lambda v: 255 if v else 0)
    # A pixel is transparent only when all three channels are 0.
    r, g, b = src.convert("RGB").split()
    mask = ImageChops.lighter(ImageChops.lighter(r, g), b).point(lambda v: 255 if v else 0)
    dst.paste(src.convert("RGB"), at, mask)
    return dst


def add_sat(src, dst, at=(0, 0)):
    region = dst.crop((at[0], at[1], at[0] + src.width, at[1] + src.height))
    dst.paste(ImageChops.add(region, src.convert("RGB")), at)
    return dst


# ---------------------------------------------------------------------------
# Start-up logo: 128 x 64 P4. After the program inverts it and adds it onto
# the rainbow picture, bit 0 turns white and bit 1 lets the rainbow through.
# The word is cut out of a white plate, so the letters glow in the disc's
# colours with a white frame around them.

def word_picture(text, size, fontname="DejaVuSans-Bold.ttf", spacing=0):
    """The word rendered large and cropped to its ink, as an "L" picture, for
    scaling down into a logo box."""
    f = font(fontname, 200)
    widths = [f.getbbox(c)[2] for c in text]
    total = sum(widths) + spacing * 200 // 100 * (len(text) - 1)
    big = Image.new("L", (total + 40, 300), 0)
    d = ImageDraw.Draw(big)
    x = 20
    for c, cw in zip(text, widths):
        d.text((x, 20), c, font=f, fill=255)
        x += cw + spacing * 2
    big = big.crop(big.getbbox())
    return big.resize(size, Image.LANCZOS)


def make_splash():
    w, h = 128, 64
    img = Image.new("L", (w, h), 0)          # 0: white after treatment
    word = word_picture("QUON", (112, 40), spacing=4)
    img.paste(255, (8, 6), word.point(lambda v: 255 if v >= 128 else 0))
    # Rainbow corners outside the rounded plate, and a thin rainbow rule
    # under the word.
    corner = Image.new("L", (w, h), 255)
    ImageDraw.Draw(corner).rounded_rectangle((0, 0, w - 1, h - 1), radius=12, fill=0)
    img = ImageChops.lighter(img, corner)
    d = ImageDraw.Draw(img)
    d.rectangle((14, h - 9, w - 15, h - 7), fill=255)
    img = img.point(lambda v: 255 if v >= 128 else 0)
    write("splash_logo.pbm", pbm_bytes(img))

    # Preview: what the window shows during start-up.
    bits = img.convert("RGB")
    shown = add_sat(invert(bits), splash_backdrop(), (64, 96))
    preview("splash_logo", bits, 4)
    preview("splash_shown", shown, 2)


# ---------------------------------------------------------------------------
# Stroke font: each glyph is a set of polylines "x,y x,y ...|x,y ..." on a
# grid 0..12 wide and 0..14 high, top-left at 0,0. Capitals only: the small
# letters repeat them.

STROKES = {
    "!": "6,0 6,9|5,12 7,12 7,14 5,14 5,12",
    '"': "4,0 4,4|8,0 8,4",
    "#": "4,1 3,13|9,1 8,13|1,4 12,4|0,10 11,10",
    "$": "11,3 9,2 3,2 1,4 1,5 3,7 9,7 11,9 11,10 9,12 3,12 1,11|6,0 6,14",
    "%": "0,14 12,0|0,0 4,0 4,4 0,4 0,0|8,10 12,10 12,14 8,14 8,10",
    "&": "12,14 2,5 2,2 4,0 7,0 9,2 9,4 0,10 0,12 2,14 6,14 11,9",
    "'": "6,0 6,4",
    "(": "8,0 5,3 4,7 5,11 8,14",
    ")": "4,0 7,3 8,7 7,11 4,14",
    "*": "6,2 6,12|2,4 10,10|10,4 2,10",
    "+": "6,2 6,12|1,7 11,7",
    ",": "5,11 7,11 7,13 5,14",
    "-": "2,7 10,7",
    ".": "5,12 7,12 7,14 5,14 5,12",
    "/": "0,14 12,0",
    "0": "2,0 10,0 12,2 12,12 10,14 2,14 0,12 0,2 2,0|10,3 2,11",
    "1": "3,3 7,0 7,14|3,14 11,14",
    "2": "0,2 2,0 10,0 12,2 12,5 0,14 12,14",
    "3": "0,2 2,0 10,0 12,2 12,5 10,7 4,7|10,7 12,9 12,12 10,14 2,14 0,12",
    "4": "9,14 9,0 0,10 12,10",
    "5": "12,0 0,0 0,6 10,6 12,8 12,12 10,14 2,14 0,12",
    "6": "11,0 4,0 0,4 0,12 2,14 10,14 12,12 12,9 10,7 0,7",
    "7": "0,0 12,0 4,14|3,7 9,7",
    "8": "2,0 10,0 12,2 12,5 10,7 2,7 0,5 0,2 2,0|2,7 0,9 0,12 2,14 10,14 12,12 12,9 10,7",
    "9": "12,7 2,7 0,5 0,2 2,0 10,0 12,2 12,10 8,14 1,14",
    ":": "5,3 7,3 7,5 5,5 5,3|5,10 7,10 7,12 5,12 5,10",
    ";": "5,3 7,3 7,5 5,5 5,3|5,10 7,10 7,12 5,14",
    "<": "11,1 1,7 11,13",
    "=": "1,4 11,4|1,10 11,10",
    ">": "1,1 11,7 1,13",
    "?": "0,2 2,0 10,0 12,2 12,4 6,8 6,9|5,12 7,12 7,14 5,14 5,12",
    "@": "9,9 9,4 5,4 4,5 4,8 5,9 9,9 11,9 12,8 12,2 10,0 2,0 0,2 0,12 2,14 12,14",
    "A": "0,14 0,4 4,0 8,0 12,4 12,14|0,8 12,8",
    "B": "0,0 0,14 10,14 12,12 12,9 10,7 0,7|10,7 11,6 11,2 9,0 0,0",
    "C": "12,2 10,0 2,0 0,2 0,12 2,14 10,14 12,12",
    "D": "0,0 0,14 8,14 12,10 12,4 8,0 0,0",
    "E": "12,0 0,0 0,14 12,14|0,7 8,7",
    "F": "12,0 0,0 0,14|0,7 8,7",
    "G": "12,2 10,0 2,0 0,2 0,12 2,14 10,14 12,12 12,8 7,8",
    "H": "0,0 0,14|12,0 12,14|0,7 12,7",
    "I": "3,0 9,0|6,0 6,14|3,14 9,14",
    "J": "3,0 12,0|10,0 10,12 8,14 2,14 0,12 0,10",
    "K": "0,0 0,14|12,0 0,9|4,6 12,14",
    "L": "0,0 0,14 12,14",
    "M": "0,14 0,0 6,8 12,0 12,14",
    "N": "0,14 0,0 12,14 12,0",
    "O": "2,0 10,0 12,2 12,12 10,14 2,14 0,12 0,2 2,0",
    "P": "0,14 0,0 10,0 12,2 12,6 10,8 0,8",
    "Q": "2,0 10,0 12,2 12,12 10,14 2,14 0,12 0,2 2,0|7,9 12,14",
    "R": "0,14 0,0 10,0 12,2 12,5 10,7 0,7|5,7 12,14",
    "S": "12,2 10,0 2,0 0,2 0,5 2,7 10,7 12,9 12,12 10,14 2,14 0,12",
    "T": "0,0 12,0|6,0 6,14",
    "U": "0,0 0,12 2,14 10,14 12,12 12,0",
    "V": "0,0 6,14 12,0",
    "W": "0,0 3,14 6,6 9,14 12,0",
    "X": "0,0 12,14|12,0 0,14",
    "Y": "0,0 6,7 12,0|6,7 6,14",
    "Z": "0,0 12,0 0,14 12,14|3,7 9,7",
    "[": "8,0 4,0 4,14 8,14",
    "\\": "0,0 12,14",
    "]": "4,0 8,0 8,14 4,14",
    "^": "2,5 6,0 10,5",
    "_": "0,14 12,14",
    "`": "4,0 7,3",
    "{": "9,0 7,0 6,1 6,6 4,7 6,8 6,13 7,14 9,14",
    "|": "6,0 6,14",
    "}": "3,0 5,0 6,1 6,6 8,7 6,8 6,13 5,14 3,14",
    "~": "0,8 2,6 4,6 8,8 10,8 12,6",
    # Escape: a key cap with an arrow pointing out of it.
    "esc": "0,4 0,14 10,14 10,4|3,11 12,2|6,2 12,2 12,8",
    # The smiling face of the small font's code 126.
    "smile": "2,0 10,0 12,2 12,12 10,14 2,14 0,12 0,2 2,0|4,4 4,5|8,4 8,5|3,9 5,11 7,11 9,9",
}


def polylines(strokes):
    out = []
    for part in strokes.split("|"):
        pts = [tuple(int(v) for v in p.split(",")) for p in part.split()]
        out.append(pts)
    return out


def segments_of(strokes, mapper=lambda p: p):
    segs = []
    for line in polylines(strokes):
        pts = [mapper(p) for p in line]
        if len(pts) == 1:
            pts = pts * 2
        for a, b in zip(pts, pts[1:]):
            seg = (a[0], a[1], b[0], b[1])
            rev = (b[0], b[1], a[0], a[1])
            if seg not in segs and rev not in segs:
                segs.append(seg)
    return segs


def glyph_key(code):
    """Which stroke entry draws a character code, or None for an empty cell."""
    if 97 <= code <= 122:
        code -= 32
    if 33 <= code <= 125:
        return chr(code)
    return None


# Glyphs whose dots crowd their strokes when scaled down: drawn directly on
# the 8 x 8 grid instead.
LINE8_STROKES = {
    "!": "3,0 3,3|3,5 3,6",
    "?": "0,1 1,0 5,0 6,1 6,2 3,3 3,4|3,6 3,6",
    ":": "3,1 3,2|3,4 3,5",
    ";": "3,1 3,2|3,4 3,5 2,6",
}


def line_font_text(header, names, colour_code, colour_line, mapper, extra, direct=None):
    """One object text with 256 glyph blocks in character-code order."""
    out = [
        "# %s" % header,
        "# 256 glyphs in character-code order; the small letters repeat the capitals.",
        "# Made by tools/make_assets.py.",
        "name %s" % header,
        "type 2D",
        "",
    ]
    for code in range(256):
        name = names(code)
        if name is None:
            out.append("{ }")
            continue
        key = extra.get(code, glyph_key(code))
        out.append("# code %d" % code)
        out.append("{")
        out.append("n %s" % name)
        if code == colour_code:
            out.append(colour_line)
        if direct and key in direct:
            for seg in segments_of(direct[key]):
                out.append("s %d,%d,%d,%d" % seg)
        elif key is not None:
            for seg in segments_of(STROKES[key], mapper):
                out.append("s %d,%d,%d,%d" % seg)
        out.append("}")
    return "\n".join(out) + "\n"


def wire_names(code):
    if code == 32:
        return "space"
    if 33 <= code <= 126:
        return chr(code)
    if code == 127:
        return "esc"
    return None


def make_wire():
    text = line_font_text("font 16x16 wire", wire_names, 33, "color $00ffffff",
                          lambda p: p, {127: "esc", 126: "~"})
    objs = parse_objects(text)
    assert len(objs) == 256, len(objs)
    write("wire_font.txt", text.encode())
    preview_line_font("wire_font", objs, 16, 1)


def line8_names(code):
    if code == 32:
        return "space"
    if 97 <= code <= 122:
        return chr(code - 32)
    if 33 <= code <= 125:
        return chr(code)
    return {126: "smile", 127: "esc"}.get(code)


def to_line8(p):
    # 0..12 x 0..14 onto 0..6 x 0..6.
    return ((p[0] + 1) // 2, (p[1] * 3 + 3) // 7)


def make_line8():
    text = line_font_text("font 2D 8x8", line8_names, 32, "color $AACCEE",
                          to_line8, {126: "smile", 127: "esc"}, LINE8_STROKES)
    objs = parse_objects(text)
    assert len(objs) == 256, len(objs)
    write("line_font8.txt", text.encode())
    preview_line_font("line_font8", objs, 8, 3)


# ---------------------------------------------------------------------------
# A small reader of the object text, following the demo's rules closely
# enough to check what this script writes: a list of (name, segments,
# colours) per closing brace.

def parse_objects(text):
    data = text.encode() + b"\0"
    pos = 0
    seps = set(range(1, 33)) | set(range(127, 256)) | {44, 59}
    result, open_obj, pending, colour, colour_pending, sign = [], None, None, 0, False, 1

    def alnum(c):
        return chr(c).isalnum() and c < 128

    def rest_of_line(skip):
        nonlocal pos
        while data[pos] and data[pos] in skip:
            pos += 1
        start = pos
        while data[pos] and data[pos] != 10:
            pos += 1
        return data[start:pos].decode() or None

    while True:
        while data[pos] and data[pos] in seps:
            pos += 1
        if not data[pos]:
            break
        start = pos
        if alnum(data[pos]):
            while data[pos] and data[pos] not in seps:
                pos += 1
        else:
            pos += 1
            if data[start] == ord("$"):
                if alnum(data[pos]):
                    while data[pos] and data[pos] not in seps:
                        pos += 1
                elif 33 <= data[pos] <= 126:
                    pos += 1
        if not data[pos]:
            break          # a token that ends the text is not interpreted
        tok = data[start:pos].decode("latin1")
        low = tok.lower()
        if tok == "#":
            while data[pos] and data[pos] != 10:
                pos += 1
        elif tok == "{":
            if open_obj is None:
                open_obj = {"name": None, "segs": []}
        elif tok == "}":
            result.append(open_obj)
            open_obj = None
        elif tok in ('"', "="):
            pass
        elif tok == "-":
            sign = -1
        elif tok[0] == "$" or (tok[0] in "xXhH" and not any(
                k.startswith(low) for k in ("name", "version", "author", "type"))):
            hexpart = ""
            for ch in tok[1:]:
                if ch in "0123456789abcdefABCDEF":
                    hexpart += ch
                else:
                    break
            if colour_pending:
                colour = int(hexpart or "0", 16)
                colour_pending = False
        elif any(k.startswith(low) for k in ("name", "version", "author", "type")):
            key = [k for k in ("name", "version", "author", "type") if k.startswith(low)][0]
            skip = set(range(0, 33)) | set(range(127, 256)) if key == "name" else seps
            skip.discard(0)
            value = rest_of_line(skip)
            if open_obj is not None and key == "name":
                open_obj["name"] = value
        elif tok[0].isdigit():
            digits = ""
            for ch in tok:
                if ch.isdigit():
                    digits += ch
                else:
                    break
            v = int(digits) * sign
            sign = 1
            if pending is not None:
                pending.append(v)
                if len(pending) == 4:
                    if open_obj is not None:
                        open_obj["segs"].append((tuple(pending), colour))
                    pending = None
        elif tok[0] in "cC":
            colour_pending = True
        elif tok[0] in "sS":
            if pending is None:
                pending = []
    return result


def draw_objects(objs, cell, zoom, cols=16, scale=1):
    rows = (len(objs) + cols - 1) // cols
    size = cell * scale * zoom
    img = Image.new("RGB", (cols * size, rows * size), (0, 0, 0))
    d = ImageDraw.Draw(img)
    for i, o in enumerate(objs):
        ox, oy = (i % cols) * size, (i // cols) * size
        d.rectangle((ox, oy, ox + size - 1, oy + size - 1), outline=(40, 40, 40))
        for (x1, y1, x2, y2), col in (o["segs"] if o else []):
            rgb = ((col >> 16) & 255, (col >> 8) & 255, col & 255)
            d.line((ox + x1 * scale * zoom + zoom // 2, oy + y1 * scale * zoom + zoom // 2,
                    ox + x2 * scale * zoom + zoom // 2, oy + y2 * scale * zoom + zoom // 2),
                   fill=rgb, width=max(1, zoom * scale // 2))
    return img


def preview_line_font(name, objs, cell, zoom):
    if not PREVIEW:
        return
    draw_objects(objs, cell, zoom * 2).save(os.path.join(PREVIEW, name + ".png"))
    # A sample line at the sizes the demo uses: 1x1 and 4x2.
    by_code = {i: o for i, o in enumerate(objs)}
    lines = ["THE QUICK BROWN FOX", "JUMPS OVER 0123456789", "fps 32 (!?) #$%&*+-/"]
    # Drawn at the real pixel size, then enlarged, to judge legibility.
    shown, zoom = zoom, 1
    img = Image.new("RGB", (20 * cell * zoom * 2, (len(lines) + 3) * cell * zoom * 2))
    d = ImageDraw.Draw(img)
    for row, text in enumerate(lines + ["QUON"]):
        sx, sy = (1, 1) if row < len(lines) else (4, 2)
        for col, ch in enumerate(text):
            o = by_code[ord(ch)]
            for (x1, y1, x2, y2), c in (o["segs"] if o else []):
                ox = col * cell * sx * zoom
                oy = row * cell * zoom * 2
                d.line((ox + x1 * sx * zoom, oy + y1 * sy * zoom, ox + x2 * sx * zoom,
                        oy + y2 * sy * zoom), fill=(255, 255, 255), width=1)
    img = img.resize((img.width * shown * 2, img.height * shown * 2), Image.NEAREST)
    img.save(os.path.join(PREVIEW, name + "_text.png"))


# ---------------------------------------------------------------------------
# Small font: 128 x 128 P4, 8 x 8 cells, code n in cell n. Hand-set bold
# glyphs, drawn here pixel for pixel as they must read at zoom 1: strokes
# two pixels wide where the cell has room, capitals and digits on rows 0-6,
# lower case on rows 2-6 with descenders down to row 7. Most glyphs use
# columns 1-6; M, N, W, m and w take column 7 as well, so that their inner
# strokes keep a clear pixel on each side. Each block below is one row of
# glyphs, eight lines of eight pixels per glyph, the glyphs one space apart.

SMALL_GLYPHS = [
    (' !"#$%&\'', """
........ ...##... .##..##. ..#..#.. ...##... .##...#. ..###... ...##...
........ ...##... .##..##. ..#..#.. ..#####. .##..##. .##.##.. ...##...
........ ...##... .##..##. .######. .##..... ....##.. ..###... ..##....
........ ...##... ........ ..#..#.. ..####.. ...##... .###.##. ........
........ ...##... ........ .######. .....##. ..##.... .##.###. ........
........ ........ ........ ..#..#.. .#####.. .##..##. .##..##. ........
........ ...##... ........ ..#..#.. ...##... .#...##. ..###.## ........
........ ........ ........ ........ ........ ........ ........ ........
"""),
    ("()*+,-./", """
....##.. ..##.... ........ ........ ........ ........ ........ .....##.
...##... ...##... .##..##. ...##... ........ ........ ........ .....##.
..##.... ....##.. ..####.. ...##... ........ ........ ........ ....##..
..##.... ....##.. .######. .######. ........ .######. ........ ...##...
..##.... ....##.. ..####.. ...##... ........ ........ ........ ..##....
...##... ...##... .##..##. ...##... ...##... ........ ...##... .##.....
....##.. ..##.... ........ ........ ...##... ........ ...##... .##.....
........ ........ ........ ........ ..##.... ........ ........ ........
"""),
    ("01234567", """
..####.. ...##... ..####.. ..####.. ....##.. .######. ...###.. .######.
.##..##. ..###... .##..##. .##..##. ...###.. .##..... ..##.... .....##.
.##.###. ...##... .....##. .....##. ..####.. .#####.. .##..... ....##..
.######. ...##... ....##.. ...###.. .##.##.. .....##. .#####.. ...##...
.###.##. ...##... ...##... .....##. .######. .....##. .##..##. ...##...
.##..##. ...##... ..##.... .##..##. ....##.. .##..##. .##..##. ...##...
..####.. .######. .######. ..####.. ....##.. ..####.. ..####.. ...##...
........ ........ ........ ........ ........ ........ ........ ........
"""),
    ("89:;<=>?", """
..####.. ..####.. ........ ........ ....##.. ........ ..##.... ..####..
.##..##. .##..##. ...##... ...##... ...##... ........ ...##... .##..##.
.##..##. .##..##. ...##... ...##... ..##.... .######. ....##.. .....##.
..####.. ..#####. ........ ........ .##..... ........ .....##. ....##..
.##..##. .....##. ...##... ...##... ..##.... .######. ....##.. ...##...
.##..##. ....##.. ...##... ...##... ...##... ........ ...##... ........
..####.. ..###... ........ ..##.... ....##.. ........ ..##.... ...##...
........ ........ ........ ........ ........ ........ ........ ........
"""),
    ("@ABCDEFG", """
..####.. ...##... .#####.. ..####.. .####... .######. .######. ..####..
.##..##. ..####.. .##..##. .##..##. .##.##.. .##..... .##..... .##..##.
.##.###. .##..##. .##..##. .##..... .##..##. .##..... .##..... .##.....
.##.#.#. .##..##. .#####.. .##..... .##..##. .#####.. .#####.. .##.###.
.##.###. .######. .##..##. .##..... .##..##. .##..... .##..... .##..##.
.##..... .##..##. .##..##. .##..##. .##.##.. .##..... .##..... .##..##.
..####.. .##..##. .#####.. ..####.. .####... .######. .##..... ..#####.
........ ........ ........ ........ ........ ........ ........ ........
"""),
    ("HIJKLMNO", """
.##..##. ..####.. ...####. .##..##. .##..... .##...## .##...## ..####..
.##..##. ...##... ....##.. .##.##.. .##..... .###.### .###..## .##..##.
.##..##. ...##... ....##.. .####... .##..... .####### .####.## .##..##.
.######. ...##... ....##.. .###.... .##..... .##.#.## .##.#### .##..##.
.##..##. ...##... ....##.. .####... .##..... .##...## .##..### .##..##.
.##..##. ...##... .##.##.. .##.##.. .##..... .##...## .##...## .##..##.
.##..##. ..####.. ..###... .##..##. .######. .##...## .##...## ..####..
........ ........ ........ ........ ........ ........ ........ ........
"""),
    ("PQRSTUVW", """
.#####.. ..####.. .#####.. ..####.. .######. .##..##. .##..##. .##...##
.##..##. .##..##. .##..##. .##..##. ...##... .##..##. .##..##. .##...##
.##..##. .##..##. .##..##. .##..... ...##... .##..##. .##..##. .##...##
.#####.. .##..##. .#####.. ..####.. ...##... .##..##. .##..##. .##.#.##
.##..... .##.###. .####... .....##. ...##... .##..##. ..####.. .#######
.##..... .##..##. .##.##.. .##..##. ...##... .##..##. ..####.. .###.###
.##..... ..###.## .##..##. ..####.. ...##... ..####.. ...##... .##...##
........ ........ ........ ........ ........ ........ ........ ........
"""),
    ("XYZ[\\]^_", """
.##..##. .##..##. .######. ..####.. .##..... ..####.. ...##... ........
.##..##. .##..##. .....##. ..##.... .##..... ....##.. ..####.. ........
..####.. .##..##. ....##.. ..##.... ..##.... ....##.. .##..##. ........
...##... ..####.. ...##... ..##.... ...##... ....##.. ........ ........
..####.. ...##... ..##.... ..##.... ....##.. ....##.. ........ ........
.##..##. ...##... .##..... ..##.... .....##. ....##.. ........ ........
.##..##. ...##... .######. ..####.. .....##. ..####.. ........ ........
........ ........ ........ ........ ........ ........ ........ ########
"""),
    ("`abcdefg", """
..##.... ........ .##..... ........ .....##. ........ ...###.. ........
...##... ........ .##..... ........ .....##. ........ ..##.... ........
........ ..####.. .#####.. ..####.. ..#####. ..####.. .#####.. ..#####.
........ .....##. .##..##. .##..... .##..##. .##..##. ..##.... .##..##.
........ ..#####. .##..##. .##..... .##..##. .######. ..##.... .##..##.
........ .##..##. .##..##. .##..... .##..##. .##..... ..##.... ..#####.
........ ..#####. .#####.. ..####.. ..#####. ..####.. ..##.... .....##.
........ ........ ........ ........ ........ ........ ........ ..####..
"""),
    ("hijklmno", """
.##..... ...##... ....##.. .##..... ..###... ........ ........ ........
.##..... ........ ........ .##..... ...##... ........ ........ ........
.#####.. ..###... ...###.. .##..##. ...##... .######. .#####.. ..####..
.##..##. ...##... ....##.. .##.##.. ...##... .##.#.## .##..##. .##..##.
.##..##. ...##... ....##.. .####... ...##... .##.#.## .##..##. .##..##.
.##..##. ...##... ....##.. .##.##.. ...##... .##.#.## .##..##. .##..##.
.##..##. ..####.. .##.##.. .##..##. ..####.. .##.#.## .##..##. ..####..
........ ........ ..###... ........ ........ ........ ........ ........
"""),
    ("pqrstuvw", """
........ ........ ........ ........ ..##.... ........ ........ ........
........ ........ ........ ........ ..##.... ........ ........ ........
.#####.. ..#####. .#####.. ..#####. .#####.. .##..##. .##..##. .##...##
.##..##. .##..##. .##..##. .##..... ..##.... .##..##. .##..##. .##.#.##
.##..##. .##..##. .##..... ..####.. ..##.... .##..##. ..####.. .##.#.##
.#####.. ..#####. .##..... .....##. ..##.... .##..##. ..####.. .##.#.##
.##..... .....##. .##..... .#####.. ...###.. ..#####. ...##... ..##.##.
.##..... .....##. ........ ........ ........ ........ ........ ........
"""),
    ("xyz{|}~", """
........ ........ ........ ....###. ...##... .###.... ........
........ ........ ........ ...##... ...##... ...##... ........
.##..##. .##..##. .######. ...##... ...##... ...##... ..###.#.
..####.. .##..##. ....##.. .###.... ...##... ....###. .##.###.
...##... .##..##. ...##... ...##... ...##... ...##... .#...##.
..####.. ..#####. ..##.... ...##... ...##... ...##... ........
.##..##. .....##. .######. ....###. ...##... .###.... ........
........ ..####.. ........ ........ ...##... ........ ........
"""),
]


def small_glyph_cells():
    """(code, 8 x 8 picture) for every glyph of SMALL_GLYPHS."""
    for chars, block in SMALL_GLYPHS:
        lines = block.strip("\n").split("\n")
        assert len(lines) == 8, chars
        for i, ch in enumerate(chars):
            cell = Image.new("L", (8, 8), 0)
            px = cell.load()
            for y, line in enumerate(lines):
                row = line.split(" ")[i]
                assert len(row) == 8 and set(row) <= set(".#"), (ch, y)
                for x, c in enumerate(row):
                    if c == "#":
                        px[x, y] = 255
            yield ord(ch), cell


def make_small():
    sheet = Image.new("L", (128, 128), 0)
    for code, cell in small_glyph_cells():
        sheet.paste(cell, ((code % 16) * 8, (code // 16) * 8))
    write("small_font.pbm", pbm_bytes(sheet))
    preview("small_font", sheet, 4)
    if PREVIEW:
        sample = ["The quick brown fox jumps", "over the lazy dog. 0123456789",
                  "SORT: 1234 QUON (!?) #$%&*+-/", "min 1 max 100 clear frames",
                  "Random  Max. First  MW mw nu", "HUMAN WOVEN @[]{}<>=~^_`'\"|;:"]
        img = Image.new("RGB", (8 * 32, 8 * len(sample)))
        green = Image.new("RGB", (8, 8), (0x20, 0xFF, 0x40))
        for row, text in enumerate(sample):
            for col, ch in enumerate(text):
                c = ord(ch)
                cell = sheet.crop(((c % 16) * 8, (c // 16) * 8, (c % 16) * 8 + 8, (c // 16) * 8 + 8))
                img.paste(green, (col * 8, row * 8), cell)
        preview("small_font_text", img, 1)
        preview("small_font_text_x2", img, 2)


# ---------------------------------------------------------------------------
# Title font: 128 x 256 P5, 16 x 16 cells, eight to a row, codes 0..127.
# Each letter is a bold mask shaded from white at the top to mid grey at the
# bottom, with a bright upper-left rim and a dark lower-right rim; outside the
# letters the sheet is exact 0, which the keyed title blit skips.

def glyph_mask(ch, cell, fontname, size, baseline, zoom=4, thresh=100):
    f = font(fontname, size * zoom)
    big = Image.new("L", (cell * zoom, cell * zoom), 0)
    d = ImageDraw.Draw(big)
    box = d.textbbox((0, 0), ch, font=f, anchor="ls")
    x = (cell * zoom - (box[2] - box[0])) // 2 - box[0]
    d.text((x, baseline * zoom), ch, font=f, fill=255, anchor="ls")
    small = big.resize((cell, cell), Image.BOX)
    return small.point(lambda v: 255 if v >= thresh else 0)


def bevel_shade(mask, top=255, bottom=112):
    w, h = mask.size
    m = mask.load()
    out = Image.new("L", (w, h), 0)
    o = out.load()
    ys = [y for y in range(h) for x in range(w) if m[x, y]]
    y0, y1 = (min(ys), max(ys)) if ys else (0, 1)

    def on(x, y):
        return 0 <= x < w and 0 <= y < h and m[x, y]

    for y in range(h):
        for x in range(w):
            if not m[x, y]:
                continue
            t = (y - y0) / max(1, y1 - y0)
            v = top + (bottom - top) * t
            if not on(x - 1, y - 1) or not on(x, y - 1):
                v = min(255, v + 60)
            elif not on(x + 1, y + 1) or not on(x, y + 1):
                v = v * 0.55
            o[x, y] = max(1, int(v))
    return out


def make_title():
    sheet = Image.new("L", (128, 256), 0)
    for code in range(33, 127):
        # The underscore hangs below the baseline, out of the cell; lift it.
        baseline = 11 if code == ord("_") else 14
        mask = glyph_mask(chr(code), 16, "DejaVuSansCondensed-Bold.ttf", 18, baseline)
        sheet.paste(bevel_shade(mask), ((code % 8) * 16, (code // 8) * 16))
    write("title_font.pgm", pgm_bytes(sheet))
    preview("title_font", sheet, 3)
    if PREVIEW:
        img = Image.new("RGB", (256, 64), (40, 60, 120))
        for row, text in enumerate(["STARS LIGHT 8", "FLOOD FILL", " AQUARELLA", "3D BALLS"]):
            for col, ch in enumerate(text):
                c = ord(ch)
                cell = sheet.crop(((c % 8) * 16, (c // 8) * 16, (c % 8) * 16 + 16, (c // 8) * 16 + 16))
                img.paste(cell.convert("RGB"), (col * 16, row * 16), cell.point(lambda v: 255 if v else 0))
        preview("title_font_text", img, 3)


# ---------------------------------------------------------------------------
# Scroll font: 512 x 288 P4, 32 x 32 cells, sixteen to a row, codes 0..143.
# The program inverts the sheet and keys a blue edge map over it, so here the
# shapes are bit 0 on a bit-1 background: after the treatment they come out
# white with a blue rim on black. Shapes keep two pixels clear of the cell
# border so each rim stays inside its own cell.

def fitted_mask(text, box_w, box_h, fontname, size, baseline, zoom=4, grow=0):
    """The text as a binary "L" mask of box_w x box_h: rendered large, centred
    across, squeezed when wider than the box, thickened by `grow` pixels."""
    f = font(fontname, size * zoom)
    big = Image.new("L", (box_w * zoom * 3, box_h * zoom), 0)
    ImageDraw.Draw(big).text((box_w * zoom, baseline * zoom), text, font=f,
                             fill=255, anchor="ls")
    bb = big.getbbox()
    out = Image.new("L", (box_w, box_h), 0)
    if not bb:
        return out
    strip = big.crop((bb[0], 0, bb[2], box_h * zoom))
    w = min(box_w * zoom, strip.width)
    strip = strip.resize((max(1, round(w / zoom)), box_h), Image.BOX)
    out.paste(strip, ((box_w - strip.width) // 2, 0))
    out = out.point(lambda v: 255 if v >= 110 else 0)
    for _ in range(grow):
        out = out.filter(ImageFilter.MaxFilter(3))
    return out


def star_points(cx, cy, r_out, r_in, n=5, turn=-90):
    import math
    pts = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(turn + i * 180 / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def scroll_pictures():
    """Cells 1-3 and 8-15 as "L" masks (255 = shape)."""
    cells = {}
    star = Image.new("L", (32, 32), 0)
    ImageDraw.Draw(star).polygon(star_points(16, 17, 14, 6), fill=255)
    cells[1] = star

    heart = Image.new("L", (128, 128), 0)
    d = ImageDraw.Draw(heart)
    d.ellipse((12, 20, 66, 74), fill=255)
    d.ellipse((62, 20, 116, 74), fill=255)
    d.polygon([(16, 60), (112, 60), (64, 116)], fill=255)
    cells[2] = heart.resize((32, 32), Image.BOX).point(lambda v: 255 if v >= 128 else 0)

    smile = Image.new("L", (128, 128), 0)
    d = ImageDraw.Draw(smile)
    d.ellipse((10, 10, 118, 118), fill=255)
    d.ellipse((38, 36, 54, 60), fill=0)
    d.ellipse((74, 36, 90, 60), fill=0)
    d.arc((32, 40, 96, 100), 20, 160, fill=0, width=10)
    cells[3] = smile.resize((32, 32), Image.BOX).point(lambda v: 255 if v >= 128 else 0)

    for k in range(8):
        r = 2 + k * 12 / 7          # 2 .. 14 pixels
        disc = Image.new("L", (128, 128), 0)
        ImageDraw.Draw(disc).ellipse((64 - 4 * r, 64 - 4 * r, 64 + 4 * r, 64 + 4 * r), fill=255)
        cells[8 + k] = disc.resize((32, 32), Image.BOX).point(lambda v: 255 if v >= 128 else 0)
    return cells


def scroll_banner():
    """The sixteen-cell banner of codes 16..31: 512 x 32."""
    w, h = 512, 32
    img = Image.new("L", (w, h), 0)
    word = fitted_mask("Q U O N", 200, h, "DejaVuSans-Bold.ttf", 30, 28, grow=1)
    img.paste(255, ((w - 200) // 2, 0), word)
    d = ImageDraw.Draw(img)
    for side in (-1, 1):
        for i in range(3):
            cx = w // 2 + side * (130 + i * 34)
            d.polygon(star_points(cx, 16, 12 - 2 * i, 5 - i), fill=255)
        # A wedge pointing outwards at each end.
        x0 = w // 2 + side * 226
        d.polygon([(x0, 6), (x0, 25), (w // 2 + side * 253, 16)], fill=255)
    # Keep the outer two pixels clear.
    d.rectangle((0, 0, w - 1, 1), fill=0)
    d.rectangle((0, h - 2, w - 1, h - 1), fill=0)
    d.rectangle((0, 0, 1, h - 1), fill=0)
    d.rectangle((w - 2, 0, w - 1, h - 1), fill=0)
    return img


def scroll_treatment(sheet_bits):
    """What the program makes of the bitmap: invert, edge map, white edges to
    blue, the edge map keyed over the inverted sheet."""
    inv = invert(sheet_bits.convert("RGB"))
    e = edges(inv)
    r, g, b = e.split()
    white = ImageChops.darker(ImageChops.darker(r, g), b).point(lambda v: 255 if v == 255 else 0)
    e.paste((0x00, 0x80, 0xF0), (0, 0), white)
    return blit_key(e, inv)


def make_scroll():
    shapes = Image.new("L", (512, 288), 0)       # 255 = shape
    for code in list(range(33, 127)):
        ch = chr(code)
        if ch in "ij":
            # Thickening would join the dot to the stem.
            mask = fitted_mask(ch, 28, 32, "DejaVuSans-Bold.ttf", 31 if ch == "i" else 26,
                               27 if ch == "i" else 24)
        elif ch in "gpqy":
            # Smaller, so the descender fits in the cell.
            mask = fitted_mask(ch, 28, 32, "DejaVuSans-Bold.ttf", 26, 24, grow=1)
        else:
            mask = fitted_mask(ch, 28, 32, "DejaVuSans-Bold.ttf", 31, 27, grow=1)
        shapes.paste(mask, ((code % 16) * 32 + 2, (code // 16) * 32))
    for code, mask in scroll_pictures().items():
        shapes.paste(mask, ((code % 16) * 32, (code // 16) * 32))
    shapes.paste(scroll_banner(), (0, 32))
    # Clear a two-pixel border round every cell.
    d = ImageDraw.Draw(shapes)
    for cy in range(9):
        for cx in range(16):
            x, y = cx * 32, cy * 32
            if cy == 1:
                d.rectangle((x, y, x + 31, y + 1), fill=0)
                d.rectangle((x, y + 30, x + 31, y + 31), fill=0)
            else:
                d.rectangle((x, y, x + 31, y + 31), outline=0, width=2)
    d.rectangle((0, 32, 1, 63), fill=0)
    d.rectangle((510, 32, 511, 63), fill=0)
    bits = ImageChops.invert(shapes)             # shapes are bit 0
    write("scroll_font.pbm", pbm_bytes(bits))
    if PREVIEW:
        shown = scroll_treatment(bits)
        preview("scroll_font", shown, 2)
        text = [1, 2, 3, 32] + list(range(8, 16)) + [32] + [ord(c) for c in "HELLO, QUON!"]
        line = Image.new("RGB", (32 * len(text), 32))
        for i, c in enumerate(text):
            line.paste(shown.crop(((c % 16) * 32, (c // 16) * 32, (c % 16) * 32 + 32,
                                   (c // 16) * 32 + 32)), (i * 32, 0))
        preview("scroll_font_text", line, 2)
        preview("scroll_banner", shown.crop((0, 32, 512, 64)), 2)


# ---------------------------------------------------------------------------
# Pointer sprite: 16 x 16 P6 arrow, tip at the top-left pixel (the hot spot).
# Black is transparent, so its outline is a dark blue rather than black.

POINTER = [
    "O",
    "OO",
    "OWO",
    "OWWO",
    "OWWWO",
    "OWWWWO",
    "OWWWWWO",
    "OWWWWWWO",
    "OWWWWWWWO",
    "OWWWWWWWWO",
    "OWWWWWOOOOO",
    "OWWOWWO",
    "OWO.OWWO",
    "OO..OWWO",
    "O....OWWO",
    ".....OOOO",
]


def make_pointer():
    img = Image.new("RGB", (16, 16), (0, 0, 0))
    px = img.load()
    for y, row in enumerate(POINTER):
        for x, c in enumerate(row):
            if c == "W":
                t = y / 15
                px[x, y] = (255 - int(70 * t), 255 - int(25 * t), 255)
            elif c == "O":
                px[x, y] = (16, 24, 64)
    write("pointer.ppm", ppm_bytes(img))
    preview("pointer", img, 8)


# ---------------------------------------------------------------------------
# Wobble logo: 256 x 64 P5, the group word with one letter in each 64-pixel
# slice (the scene moves the four slices separately), bevelled grey on black.

def make_wobble():
    img = Image.new("L", (256, 64), 0)
    for k, ch in enumerate("QUON"):
        mask = fitted_mask(ch, 60, 64, "DejaVuSans-Bold.ttf", 70, 58, grow=1)
        img.paste(bevel_shade(mask, 250, 96), (64 * k + 2, 0))
    write("wobble_logo.pgm", pgm_bytes(img))
    preview("wobble_logo", img, 2)


# ---------------------------------------------------------------------------
# Colour logo: 256 x 128 P6, keyed over the piled 3D balls. Letters shaded
# from yellow through orange to magenta with a white upper rim, a dark
# purple outline and a soft shadow, on exact black.

def make_ball_logo():
    w, h = 256, 128
    mask = fitted_mask("QUON", 236, 96, "DejaVuSans-Bold.ttf", 96, 84, grow=1)
    letters = Image.new("L", (w, h), 0)
    letters.paste(mask, ((w - 236) // 2, 12))
    outline = letters.filter(ImageFilter.MaxFilter(5))
    shadow = Image.new("L", (w, h), 0)
    shadow.paste(outline, (4, 5))
    img = Image.new("RGB", (w, h), (0, 0, 0))
    px = img.load()
    L, O, S = letters.load(), outline.load(), shadow.load()
    ys = [y for y in range(h) for x in range(w) if L[x, y]]
    y0, y1 = min(ys), max(ys)
    for y in range(h):
        t = (y - y0) / max(1, y1 - y0)
        # yellow -> orange -> red -> magenta down the letters
        stops = [(255, 240, 64), (255, 150, 0), (240, 30, 60), (200, 0, 200)]
        seg = min(2, int(t * 3))
        u = t * 3 - seg
        c = tuple(int(a + (b - a) * u) for a, b in zip(stops[seg], stops[seg + 1]))
        for x in range(w):
            if L[x, y]:
                rim = not (L[x, y - 1] and L[x - 1, y - 1]) if x and y else True
                px[x, y] = (255, 255, 230) if rim else c
            elif O[x, y]:
                px[x, y] = (40, 8, 48)
            elif S[x, y]:
                px[x, y] = (12, 4, 20)
    write("ball_texture.ppm", ppm_bytes(img))
    preview("ball_texture", img, 2)
    if PREVIEW:
        # Over a pile of random-coloured discs, as the balls scene shows it.
        import random
        rnd = random.Random(1)
        back = Image.new("RGB", (256, 256), (10, 8, 14))
        d = ImageDraw.Draw(back)
        for _ in range(60):
            x, y, r = rnd.randrange(256), rnd.randrange(256), rnd.randrange(8, 50)
            d.ellipse((x - r, y - r, x + r, y + r), fill=tuple(rnd.randrange(128) for _ in range(3)))
        preview("ball_texture_shown", blit_key(img, back, (0, 64)), 2)


# ---------------------------------------------------------------------------
# Colour strip: 8 x 256 P6, one colour per row, a closed loop of hues at
# varying brightness so a cycling palette has no seam.

def make_strip():
    import colorsys
    import math
    img = Image.new("RGB", (8, 256))
    d = ImageDraw.Draw(img)
    for y in range(256):
        t = y / 256
        v = 0.7 + 0.3 * math.cos(2 * math.pi * 3 * t)
        r, g, b = colorsys.hsv_to_rgb(t, 0.85, v)
        d.line((0, y, 7, y), fill=(max(1, int(r * 255)), max(1, int(g * 255)), max(1, int(b * 255))))
    write("colour_strip.ppm", ppm_bytes(img))
    preview("colour_strip", img.resize((64, 256), Image.NEAREST))


# ---------------------------------------------------------------------------
# Clip-art: 87 line drawings on a 0..15 grid in the object text format, the
# colour given once at file level. Most are named (alphabetical order); five
# carry only a bare word and stay unnamed.

def ring(cx, cy, r, n=12, start=0.0, closed=True):
    import math
    pts = []
    for i in range(n + (1 if closed else 0)):
        a = 2 * math.pi * (i / n + start)
        pts.append("%d,%d" % (round(cx + r * math.cos(a)), round(cy + r * math.sin(a))))
    return " ".join(pts)


def star_line(cx, cy, ro, ri, n=5):
    pts = [(round(x), round(y)) for x, y in star_points(cx, cy, ro, ri, n)]
    pts.append(pts[0])
    return " ".join("%d,%d" % p for p in pts)


def spiral(cx, cy, turns=2.5, n=30):
    import math
    pts = []
    for i in range(n + 1):
        t = i / n
        a = 2 * math.pi * turns * t
        r = 7 * t
        pts.append("%d,%d" % (round(cx + r * math.cos(a)), round(cy + r * math.sin(a))))
    return " ".join(pts)


def spokes(cx, cy, r0, r1, n):
    import math
    out = []
    for i in range(n):
        a = 2 * math.pi * i / n
        out.append("%d,%d %d,%d" % (round(cx + r0 * math.cos(a)), round(cy + r0 * math.sin(a)),
                                    round(cx + r1 * math.cos(a)), round(cy + r1 * math.sin(a))))
    return "|".join(out)


CLIPART = [
    ("apple1", ring(7, 9, 6, 14) + "|7,3 8,0|8,2 11,1 12,3 9,3"),
    ("apple2", ring(7, 9, 5, 10) + "|7,4 6,1|7,3 10,2"),
    ("arrow1", "0,7 14,7|9,2 14,7 9,12"),
    ("arrow2", "7,14 7,0|2,5 7,0 12,5"),
    ("arrow3", "1,13 14,1|7,1 14,1 14,8"),
    ("arrow4", "0,5 9,5 9,1 15,7 9,13 9,9 0,9 0,5"),
    ("ball1", ring(7, 7, 7, 16) + "|0,7 14,7|7,0 5,7 7,14|7,0 9,7 7,14"),
    ("bell1", "4,12 4,6 5,3 7,2 9,3 10,6 10,12|2,12 12,12|6,13 8,13|7,0 7,2"),
    ("boat1", "1,10 14,10 12,14 3,14 1,10|7,10 7,1 13,8 7,8"),
    ("book1", "1,2 7,4 13,2 13,12 7,14 1,12 1,2|7,4 7,14"),
    ("bottle1", "6,0 8,0 8,3 10,5 10,14 4,14 4,5 6,3 6,0|4,8 10,8"),
    ("box1", "1,5 9,5 9,14 1,14 1,5|1,5 5,1 13,1 9,5|13,1 13,10 9,14"),
    ("bulb1", ring(7, 6, 5, 12) + "|5,11 5,14 9,14 9,11|6,8 7,5 8,8"),
    ("car1", "1,10 1,7 4,7 6,3 11,3 13,7 15,7 15,10 1,10|" + ring(4, 11, 2, 8) + "|" + ring(12, 11, 2, 8)),
    ("cat1", "3,14 3,6 2,1 5,4 9,4 12,1 11,6 11,14 3,14|5,7 5,8|9,7 9,8|6,10 7,11 8,10|11,12 14,8"),
    ("clock1", ring(7, 7, 7, 16) + "|7,7 7,2|7,7 10,9"),
    ("cloud1", "2,12 0,10 1,7 4,6 5,3 8,2 11,4 12,7 14,8 15,11 13,12 2,12"),
    ("cross1", "5,0 9,0 9,5 14,5 14,9 9,9 9,14 5,14 5,9 0,9 0,5 5,5 5,0"),
    ("crown1", "1,13 1,4 4,8 7,2 10,8 13,4 13,13 1,13|1,11 13,11"),
    ("cup1", "2,3 11,3 10,13 3,13 2,3|11,5 14,5 14,9 11,9"),
    ("diamond1", "7,0 14,7 7,14 0,7 7,0|3,4 11,4"),
    ("door1", "3,14 3,1 11,1 11,14|9,8 9,8"),
    ("drop1", "7,0 12,8 12,10 10,13 7,14 4,13 2,10 2,8 7,0"),
    ("eye1", "0,7 4,3 10,3 14,7 10,11 4,11 0,7|" + ring(7, 7, 2, 8)),
    ("fish1", "1,7 4,4 9,3 12,5 14,7 12,9 9,11 4,10 1,7|14,7 15,4|14,7 15,10|4,6 4,6"),
    ("fish2", "0,7 5,3 10,7 5,11 0,7|10,7 14,3 14,11 10,7"),
    ("flag1", "2,14 2,0|2,1 13,1 10,4 13,7 2,7"),
    ("flower1", ring(7, 5, 2, 8) + "|" + ring(7, 5, 5, 5, 0.25) + "|7,8 7,14|7,12 11,10"),
    ("flower2", spokes(7, 6, 2, 5, 8) + "|7,11 7,15|4,14 10,14"),
    ("fork1", "7,14 7,6|4,0 4,4 7,6 10,4 10,0|7,0 7,6"),
    ("glass1", "2,1 12,1 7,8 2,1|7,8 7,13|4,14 10,14"),
    ("grid1", "0,0 14,0 14,14 0,14 0,0|5,0 5,14|10,0 10,14|0,5 14,5|0,10 14,10"),
    ("hat1", "0,12 14,12|3,12 4,3 10,3 11,12|4,9 10,9"),
    ("heart1", "7,13 1,7 0,4 2,1 5,1 7,4 9,1 12,1 14,4 13,7 7,13"),
    ("heart2", "7,11 3,7 3,5 4,4 6,4 7,6 8,4 10,4 11,5 11,7 7,11"),
    ("house1", "1,7 7,1 13,7|2,6 2,14 12,14 12,6|5,14 5,9 8,9 8,14"),
    ("house2", "0,8 7,2 14,8|2,7 2,14 12,14 12,7|9,10 11,10 11,12 9,12 9,10|10,4 10,1 12,1 12,6"),
    ("key1", ring(4, 7, 3, 10) + "|7,7 14,7|11,7 11,10|13,7 13,9"),
    ("kite1", "7,0 12,5 7,12 2,5 7,0|2,5 12,5|7,0 7,12|7,12 5,14 9,15"),
    ("ladder1", "3,0 3,15|11,0 11,15|3,3 11,3|3,7 11,7|3,11 11,11"),
    ("leaf1", "1,14 3,7 7,2 14,1 13,8 8,12 1,14|1,14 10,5"),
    ("lock1", "2,7 12,7 12,14 2,14 2,7|4,7 4,4 5,2 7,1 9,2 10,4 10,7|7,10 7,12"),
    ("moon1", "9,0 5,1 2,4 1,8 3,12 7,14 11,14 14,11 10,11 7,9 6,6 7,3 9,0"),
    ("mountain1", "0,14 5,4 8,9 10,6 15,14 0,14|4,6 5,7 6,6"),
    ("mug1", "1,3 10,3 10,14 1,14 1,3|10,5 13,5 13,11 10,11|3,1 4,0|6,1 7,0"),
    ("note1", "4,12 4,2 12,0 12,10|" + ring(3, 12, 2, 8) + "|" + ring(11, 10, 2, 8) + "|4,5 12,3"),
    ("pen1", "2,13 3,10 12,1 14,3 5,12 2,13|10,3 12,5"),
    ("plane1", "0,7 15,7|8,7 5,1|8,7 5,13|2,7 1,4|2,7 1,10|15,7 13,6"),
    ("plus1", "7,1 7,13|1,7 13,7"),
    ("pyramid1", "0,13 7,1 15,13 0,13|7,1 9,13"),
    ("rocket1", "7,0 10,4 10,11 4,11 4,4 7,0|4,8 2,12 4,11|10,8 12,12 10,11|6,12 7,15 8,12|6,5 8,5 8,7 6,7 6,5"),
    ("ship1", "0,9 15,9 12,13 3,13 0,9|3,9 3,5 12,5 12,9|5,5 5,2 7,2 7,5|9,5 9,1 11,1 11,5"),
    ("spiral1", spiral(7, 7)),
    ("square1", "1,1 13,1 13,13 1,13 1,1|4,4 10,4 10,10 4,10 4,4"),
    ("star1", star_line(7, 8, 7, 3)),
    ("star2", star_line(7, 7, 7, 3, 6)),
    ("star3", star_line(7, 7, 7, 2, 4) + "|" + star_line(7, 7, 4, 2, 4)),
    ("sun1", ring(7, 7, 3, 10) + "|" + spokes(7, 7, 5, 7, 8)),
    ("sun2", ring(7, 7, 4, 10) + "|" + spokes(7, 7, 5, 7, 12) + "|5,6 5,6|9,6 9,6|5,9 7,10 9,9"),
    ("sword1", "7,0 8,2 8,10 6,10 6,2 7,0|3,10 11,10|7,10 7,14|6,14 8,14"),
    ("table1", "0,5 14,5 14,7 0,7 0,5|2,7 2,14|12,7 12,14"),
    ("tent1", "0,13 7,1 14,13 0,13|7,1 7,13|5,13 7,8 9,13"),
    ("tree1", "7,0 12,6 9,6 13,11 1,11 5,6 2,6 7,0|6,11 6,14 8,14 8,11"),
    ("tree2", ring(7, 5, 5, 12) + "|7,10 7,14|7,8 4,6|7,9 10,7"),
    ("triangle1", "7,1 14,13 0,13 7,1|7,5 11,11 3,11 7,5"),
    ("tv1", "1,4 14,4 14,13 1,13 1,4|3,6 10,6 10,11 3,11 3,6|5,4 3,0|9,4 11,0|12,7 12,7|12,10 12,10"),
    ("umbrella1", "0,7 2,3 7,1 12,3 14,7 0,7|7,1 7,13 5,14 4,12"),
    ("vase1", "5,0 9,0 9,2 12,6 11,12 9,14 5,14 3,12 2,6 5,2 5,0"),
    ("wave1", "0,5 2,3 4,5 6,7 8,5 10,3 12,5 14,7|0,11 2,9 4,11 6,13 8,11 10,9 12,11 14,13"),
    ("wave2", "0,8 2,4 5,4 7,8 9,12 12,12 14,8"),
    ("web1", spokes(7, 7, 0, 7, 8) + "|" + ring(7, 7, 3, 8) + "|" + ring(7, 7, 6, 8)),
    ("wheel1", ring(7, 7, 7, 16) + "|" + spokes(7, 7, 0, 7, 6)),
    ("wheel2", ring(7, 7, 7, 16) + "|" + ring(7, 7, 2, 8) + "|" + spokes(7, 7, 2, 7, 8)),
    ("wheel3", ring(7, 7, 7, 12) + "|" + ring(7, 7, 5, 12) + "|" + spokes(7, 7, 5, 7, 12)),
]

CLIPART += [
    ("bird1", "0,6 3,4 6,6 7,7 8,6 11,4 14,6|7,7 7,8"),
    ("candle1", "5,5 9,5 9,14 5,14 5,5|7,5 7,3|7,3 6,1 7,0 8,1 7,3"),
    ("chair1", "3,0 3,14|3,8 11,8 11,14|3,0 5,0|3,4 11,4"),
    ("gem1", "3,1 11,1 14,5 7,14 0,5 3,1|0,5 14,5|5,1 4,5 7,14|9,1 10,5 7,14"),
    ("hourglass1", "2,0 12,0|2,14 12,14|3,0 3,3 7,7 3,11 3,14|11,0 11,3 7,7 11,11 11,14|5,13 9,13"),
    ("jar1", "4,0 10,0 10,2 4,2 4,0|3,2 11,2 12,5 12,13 2,13 2,5 3,2|2,7 12,7"),
    ("sail1", "1,12 14,12 12,15 3,15 1,12|7,12 7,0 14,10 7,10|7,2 1,10 7,10"),
    ("tulip1", "4,2 4,6 7,8 10,6 10,2 8,4 7,1 6,4 4,2|7,8 7,15|7,12 10,10"),
]
CLIPART.sort()

# Figures without a name, and the entry each one follows.
CLIPART_UNNAMED = [
    ("figure", "ball1", "0,0 14,14|14,0 0,14|0,7 14,7|7,0 7,14"),
    ("doodle", "fork1", spiral(7, 7, 1.5, 20) + "|0,14 14,14"),
    ("pattern", "ladder1", "0,0 4,4 8,0 12,4 15,1|0,6 4,10 8,6 12,10 15,7|0,12 4,15 8,12 12,15"),
    ("mark", "pen1", "2,8 6,12 13,2"),
    ("orbit", "sun2", ring(7, 7, 7, 16) + "|" + ring(7, 7, 2, 8) + "|" + ring(12, 3, 1, 6)),
]


def make_clipart():
    named = [n for n, _ in CLIPART]
    assert named == sorted(named) and named[0] == "apple1" and named[-1] == "wheel3"
    after = {a: (w, sp) for w, a, sp in CLIPART_UNNAMED}
    out = ["# Clip-art: line drawings on a 16 x 16 grid.",
           "# Made by tools/make_assets.py.",
           "color $00ffffff", ""]
    entries = []
    for name, sp in CLIPART:
        entries.append((name, None, sp))
        if name in after:
            word, sp2 = after[name]
            entries.append((None, word, sp2))
    for i, (name, word, sp) in enumerate(entries):
        out.append("# figure %d%s" % (i, ": " + name if name else ""))
        out.append("{ %s" % word if word else "{")
        if name:
            out.append("name %s" % name)
        for seg in segments_of(sp):
            assert all(0 <= v <= 15 for v in seg), (name, seg)
            out.append("s %d,%d,%d,%d" % seg)
        out.append("}")
    text = "\n".join(out) + "\n"
    objs = parse_objects(text)
    assert len(objs) == 87, len(objs)
    assert sum(1 for o in objs if o["name"] is None) == 5
    write("clipart.txt", text.encode())
    if PREVIEW:
        draw_objects(objs, 16, 4, cols=10).save(os.path.join(PREVIEW, "clipart.png"))


MAKERS = {
    "splash": make_splash,
    "wire": make_wire,
    "line8": make_line8,
    "small": make_small,
    "title": make_title,
    "scroll": make_scroll,
    "pointer": make_pointer,
    "wobble": make_wobble,
    "ball": make_ball_logo,
    "strip": make_strip,
    "clipart": make_clipart,
}


def main(argv):
    global PREVIEW
    args = list(argv)
    if "--preview" in args:
        i = args.index("--preview")
        PREVIEW = args[i + 1]
        del args[i:i + 2]
        os.makedirs(PREVIEW, exist_ok=True)
    names = args or list(MAKERS)
    for n in names:
        MAKERS[n]()


if __name__ == "__main__":
    main(sys.argv[1:])
