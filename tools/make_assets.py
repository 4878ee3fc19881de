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


MAKERS = {
    "splash": make_splash,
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
