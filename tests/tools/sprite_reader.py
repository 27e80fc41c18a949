#!/usr/bin/env python3
"""A reader of sprite banks of its own, apart from the engine's: checks the
builder's banks and the engine's drawing of them.

  sprite_reader.py dump PACK ENTRY                 the bank's tables as JSON
  sprite_reader.py frame PACK ENTRY FRAME OUT.png  a frame drawn to PNG
  sprite_reader.py aframe PACK ENTRY ANIM AFRAME OUT.png
  sprite_reader.py compare A.png B.png             exit 0 when equal pixel for pixel
  sprite_reader.py font PACK                       the fonts pack as JSON: character map,
                                                   metrics, advances and inked frames

PACK is a data pack's file (entries of its first part). A frame is drawn on a
16-bit screen: the picture is the frame's measured box, every pixel starts as
the transparent key and a drawn colour keeps its top 5-6-5 bits; the PNG shows
the key as transparent and the 5-6-5 values widened by v * 255 / 31 (or 63).
"""
import json
import lzma
import struct
import sys

from PIL import Image

MAX_PIXELS = 40000
KEY_565 = 0xF81F

FLIP_X_TABLE = [1, 0, 3, 2, 6, 7, 4, 5]
FLIP_Y_TABLE = [2, 3, 0, 1, 5, 4, 7, 6]
ROTATE_TABLE = [4, 5, 6, 7, 3, 2, 1, 0]
TYPES = {0: 0, 255: 1, 254: 2, 253: 5, 252: 3, 251: 4, 250: 6, 249: 7}


class BankError(Exception):
    pass


def pack_entry(path, entry):
    data = open(path, "rb").read()
    count, parts = struct.unpack_from("<HH", data, 0)
    firsts = struct.unpack_from("<%dH" % parts, data, 4)
    end = firsts[1] if parts > 1 else count
    if not 0 <= entry < end:
        raise BankError("entry %d is not in the first part (%d entries)" % (entry, end))
    table = 4 + 2 * parts
    start, stop = struct.unpack_from("<II", data, table + 4 * entry)
    if stop == start:
        return b""
    kind = data[start]
    payload = data[start + 1:stop]
    if kind >= 127:
        # The alone format with its 64-bit size filled in.
        payload = lzma.decompress(payload, format=lzma.FORMAT_ALONE)
    return payload


class Reader:
    def __init__(self, data, pos):
        self.data = data
        self.pos = pos

    def take(self, fmt):
        values = struct.unpack_from("<" + fmt, self.data, self.pos)
        self.pos += struct.calcsize("<" + fmt)
        return values if len(values) > 1 else values[0]


def read_bank(data):
    r = Reader(data, 2)
    flags = r.take("I")
    bank = {"modules": [], "frames": [], "animations": [], "palettes": [], "pixels": []}
    size = "H" if flags & 0x10 else "B"
    off = "h" if flags & 0x400 else "b"
    aoff = "h" if flags & 0x40000 else "b"

    count = r.take("h")
    for _ in range(max(count, 0)):
        stored = r.take("B")
        if stored not in TYPES:
            raise BankError("module type byte %d" % stored)
        module = {"type": TYPES[stored], "width": 0, "height": 0}
        if stored != 0:
            module["colour"] = r.take("I")
        if stored == 0 and flags & 0x20:
            r.take("HH")
        if stored in (0, 255, 254, 253, 252, 251):
            module["width"], module["height"] = r.take(size + size)
        if stored in (252, 251):
            module["params"] = list(r.take("hh"))
        if stored in (250, 249):
            module["params"] = list(r.take("hhhh"))
        bank["modules"].append(module)

    fmodules = []
    for _ in range(max(r.take("h"), 0)):
        fmodules.append({"module": r.take("B"), "x": r.take(off), "y": r.take(off), "flags": r.take("B")})

    if flags & 0x8000:
        extra = r.take("h")
        r.pos += max(extra, 0) * 4 * struct.calcsize(off)
    frames = []
    for _ in range(max(r.take("h"), 0)):
        count, first = r.take("Bh")
        if flags & 0x8000:
            r.take("b")
        frames.append((count, first))
    rects = []
    if frames and not flags & 0x1000:
        sizes = "H" if flags & 0x400 else "B"
        for _ in frames:
            rects.append(list(r.take(off + off + sizes + sizes)))

    aframes = []
    for _ in range(max(r.take("h"), 0)):
        low, time = r.take("BB")
        x, y = r.take(aoff + aoff)
        f = r.take("B")
        aframes.append({"frame": low | (f & 0xC0) << 2, "time": time, "x": x, "y": y, "flags": f & 15})
    for _ in range(max(r.take("h"), 0)):
        count, first = r.take("Bh")
        bank["animations"].append(aframes[first:first + count])

    for i, (count, first) in enumerate(frames):
        bank["frames"].append({"modules": fmodules[first:first + count]})
    for i, frame in enumerate(bank["frames"]):
        if rects:
            x, y, w, h = rects[i]
        else:
            box = measure(bank, i, 0, 0, 0)
            wide = bool(flags & 0x400)
            x, y, w, h = [trunc(v, wide, signed) for v, signed in
                          ((box[0], True), (box[1], True), (box[2] - box[0], False), (box[3] - box[1], False))]
        frame["rect"] = [x, y, w, h]

    if bank["modules"] and flags & 0x01000000 and r.pos < len(data):
        read_images(bank, r, flags)
    return bank


def trunc(v, wide, signed):
    bits = 16 if wide else 8
    v &= (1 << bits) - 1
    if signed and v >= 1 << (bits - 1):
        v -= 1 << bits
    return v


def read_images(bank, r, flags):
    tag, palettes, colours = r.take("HBB")
    colours = colours or 256
    for _ in range(palettes):
        palette = []
        for _ in range(colours):
            if tag == 0x8888:
                palette.append(r.take("I"))
            elif tag in (0x4444, 0x5515, 0x6505):
                v = r.take("H")
                palette.append(colour16(tag, v))
            else:
                palette.append(0)
        bank["palettes"].append(palette)
    fmt = r.take("H")
    bits = max(colours - 1, 0).bit_length()
    for module in bank["modules"]:
        n = r.take("I") if flags & 0x80 else r.take("h")
        block = r.data[r.pos:r.pos + max(n, 0)]
        r.pos += max(n, 0)
        if module["type"] == 0:
            bank["pixels"].append(decode(block, fmt, bits, module["width"] * module["height"]))
        else:
            bank["pixels"].append(None)


def colour16(tag, v):
    if tag == 0x4444:
        return ((v >> 12) & 15) * 17 << 24 | ((v >> 8) & 15) * 17 << 16 | ((v >> 4) & 15) * 17 << 8 | (v & 15) * 17
    if tag == 0x5515:
        c = (0xFF if v & 0x8000 else 0) << 24 | ((v >> 10) & 31) << 19 | ((v >> 5) & 31) << 11 | (v & 31) << 3
    else:
        c = (0 if v == KEY_565 else 0xFF) << 24 | (v >> 11) << 19 | ((v >> 5) & 63) << 10 | (v & 31) << 3
    return 0x00FF00FF if c == 0x00F800F8 else c


def decode(block, fmt, bits, n):
    """Palette indices (and alphas for 0xA256) of n pixels; None when the
    coding is unknown or the data does not hold the module."""
    if n > MAX_PIXELS:
        return None
    out = []
    alphas = None
    data = list(block)
    pos = 0

    def byte():
        nonlocal pos
        if pos >= len(data):
            raise BankError("module data ends early")
        pos += 1
        return data[pos - 1]

    try:
        if fmt in (0x0200, 0x0400, 0x1600):
            width = {0x0200: 1, 0x0400: 2, 0x1600: 4}[fmt]
            per = 8 // width
            while len(out) < n:
                b = byte()
                for k in range(per):
                    out.append(b >> (8 - width * (k + 1)) & ((1 << width) - 1))
        elif fmt == 0x5602:
            out = [byte() for _ in range(n)]
        elif fmt == 0x64F0:
            mask = (1 << bits) - 1
            while len(out) < n:
                b = byte()
                out += [b & mask] * ((b >> bits) + 1)
        elif fmt == 0x27F1:
            while len(out) < n:
                b = byte()
                out += [b] if b < 128 else [byte()] * (b - 128)
        elif fmt == 0x56F2:
            while len(out) < n:
                c = byte()
                c = c - 256 if c >= 128 else c
                if c >= 0:
                    out += [byte()] * max(c, 1)
                else:
                    out += [byte() for _ in range(max(c + 128, 1))]
        elif fmt == 0xA256:
            while len(out) < n:
                b = byte()
                out += [byte() for _ in range(b - 128)] if b > 127 else [byte()] * b
            alphas = [None] * n
            i = 0
            while i < n:
                a = byte()
                if a != 254:
                    alphas[i] = a
                    i += 1
                else:
                    c, a = byte(), byte()
                    for k in range(i, min(i + c, n)):
                        alphas[k] = a
                    i += c
        else:
            return None
    except BankError:
        return None
    return {"indices": out[:n], "alphas": alphas}


def argb_pixels(bank, m, palette):
    decoded = bank["pixels"][m]
    colours = bank["palettes"][palette]
    out = []
    for i, index in enumerate(decoded["indices"]):
        c = colours[index] if index < len(colours) else 0
        if decoded["alphas"] is not None and decoded["alphas"][i] is not None:
            c = decoded["alphas"][i] << 24 | (c & 0xFFFFFF)
        out.append(c)
    return out


# ---- drawing: the paint walk of frames and animation frames -----------------

def compose(flags, table):
    return table[flags & 7] | (flags & ~7)


def fmodule_places(bank, frame, x, y, flags):
    """(module, x, y, flags) of each frame-module drawn at (x, y) with flags."""
    for fm in bank["frames"][frame]["modules"]:
        module = bank["modules"][fm["module"]]
        f = fm["flags"]
        w, h = module["width"], module["height"]
        if f & 4:
            w, h = h, w
        ox, oy = fm["x"], fm["y"]
        if flags & 1:
            f = compose(f, FLIP_X_TABLE)
            ox = -(w + ox)
        if flags & 2:
            f = compose(f, FLIP_Y_TABLE)
            oy = -(h + oy)
        if flags & 4:
            f = compose(f, ROTATE_TABLE)
            ox, oy = -(h + oy), ox
        yield fm["module"], x + ox, y + oy, f & 15


def measure(bank, frame, x, y, flags):
    box = [0x7FFFFFFF, 0x7FFFFFFF, -0x80000000, -0x80000000]
    for m, mx, my, f in fmodule_places(bank, frame, x, y, flags):
        w, h = bank["modules"][m]["width"], bank["modules"][m]["height"]
        if f & 4:
            w, h = h, w
        box = [min(box[0], mx), min(box[1], my), max(box[2], mx + w), max(box[3], my + h)]
    return box


def aframe_place(bank, anim, aframe):
    af = bank["animations"][anim][aframe]
    return af["frame"], af["x"], af["y"], af["flags"]


def to565(c):
    return ((c >> 19) & 31) << 11 | ((c >> 10) & 63) << 5 | ((c >> 3) & 31)


def draw(bank, frame, x, y, flags, palette=0):
    box = measure(bank, frame, x, y, flags)
    if box[0] > box[2]:
        width, height, left, top = 1, 1, 0, 0
    else:
        width, height, left, top = box[2] - box[0], box[3] - box[1], box[0], box[1]
    screen = [KEY_565] * (width * height)
    for m, mx, my, f in fmodule_places(bank, frame, x, y, flags):
        module = bank["modules"][m]
        if module["type"] != 0 or bank["pixels"][m] is None:
            raise BankError("module %d is not an image this reader draws" % m)
        w0, h0 = module["width"], module["height"]
        pixels = argb_pixels(bank, m, palette)
        for v in range(h0):
            for u in range(w0):
                c = pixels[v * w0 + u]
                a = c >> 24
                if a == 0:
                    continue
                if a != 255:
                    raise BankError("translucent pixels are not drawn by this reader")
                su, sv = (w0 - 1 - u if f & 1 else u), (h0 - 1 - v if f & 2 else v)
                du, dv = (h0 - 1 - sv, su) if f & 4 else (su, sv)
                px, py = mx + du - left, my + dv - top
                if 0 <= px < width and 0 <= py < height:
                    screen[py * width + px] = to565(c)
    image = Image.new("RGBA", (width, height))
    image.putdata([(255, 0, 255, 0) if p == KEY_565 else
                   ((p >> 11) * 255 // 31, ((p >> 5) & 63) * 255 // 63, (p & 31) * 255 // 31, 255) for p in screen])
    return image


# ---- fonts: the character map and the glyph frames --------------------------

def read_typed_array(data, pos=0):
    """(array, next position) of a typed array; lists as Python lists."""
    h = data[pos]
    pos += 1
    kind, width = h & 7, h >> 4
    if h & 8:
        n = struct.unpack_from("<H", data, pos)[0]
        pos += 2
    else:
        n = data[pos]
        pos += 1
    out = []
    for _ in range(n):
        if kind >= 3:
            element, pos = read_typed_array(data, pos)
        elif kind == 0:
            element = data[pos]
            pos += 1
        elif width == 0:
            element = struct.unpack_from("<b", data, pos)[0]
            pos += 1
        elif kind == 1 or width == 1:
            element = struct.unpack_from("<h", data, pos)[0]
            pos += 2
        else:
            element = struct.unpack_from("<i", data, pos)[0]
            pos += 4
        out.append(element)
    return out, pos


class CharMap:
    """Buckets of (character, frame) pairs: [0] the bucket count B, the first
    pair of each bucket, then groups (bucket, count, pairs)."""

    def __init__(self, values):
        self.count = values[0]
        self.buckets = [[(values[1 + 2 * b], values[2 + 2 * b])] for b in range(self.count)]
        i = 1 + 2 * self.count
        while i < len(values):
            b, k = values[i], values[i + 1]
            self.buckets[b] += [(values[i + 2 + 2 * j], values[i + 3 + 2 * j]) for j in range(k)]
            i += 2 + 2 * k

    def frame(self, c):
        for char, frame in self.buckets[c % self.count]:
            if char == c:
                return frame
        return 1


def advance(bank, frame):
    return bank["frames"][frame]["modules"][0]["x"]


def inked(bank, frame):
    """True when a module of the frame other than its advance mark shows a pixel."""
    for fm in bank["frames"][frame]["modules"][1:]:
        pixels = bank["pixels"][fm["module"]]
        if pixels is not None and any(c >> 24 for c in argb_pixels(bank, fm["module"], 0)):
            return True
    return False


def font_summary(pack):
    charmap = CharMap(read_typed_array(pack_entry(pack, 0))[0])
    chars = sorted({c for bucket in charmap.buckets for c, _ in bucket})
    fonts = []
    for entry in (1, 2, 3):
        bank = read_bank(pack_entry(pack, entry))
        metrics = [fm["y"] for fm in bank["frames"][0]["modules"][:3]]
        frames = range(len(bank["frames"]))
        fonts.append({
            "top": -metrics[0], "line_height": metrics[1] - metrics[0], "spacing": metrics[2] - metrics[1],
            "palettes": len(bank["palettes"]), "frames": len(bank["frames"]),
            "space_width": advance(bank, charmap.frame(32)),
            "advances": [advance(bank, f) for f in frames],
            "inked": [inked(bank, f) for f in frames],
            "ink_boxes": [[fm["x"], fm["y"], bank["modules"][fm["module"]]["width"], bank["modules"][fm["module"]]["height"]]
                          for f in frames[1:] for fm in bank["frames"][f]["modules"][1:]],
        })
    return {"chars": {str(c): charmap.frame(c) for c in chars}, "missing": charmap.frame(0x4E00), "fonts": fonts}


def dump(bank):
    out = {k: bank[k] for k in ("modules", "frames", "animations", "palettes")}
    out["pixels"] = [None if p is None else [argb_pixels(bank, m, pal) for pal in range(len(bank["palettes"]))]
                     for m, p in enumerate(bank["pixels"])]
    return out


def main(argv):
    try:
        if len(argv) == 3 and argv[0] == "dump":
            print(json.dumps(dump(read_bank(pack_entry(argv[1], int(argv[2])))), sort_keys=True))
        elif len(argv) == 5 and argv[0] == "frame":
            bank = read_bank(pack_entry(argv[1], int(argv[2])))
            draw(bank, int(argv[3]), 0, 0, 0).save(argv[4])
        elif len(argv) == 6 and argv[0] == "aframe":
            bank = read_bank(pack_entry(argv[1], int(argv[2])))
            frame, x, y, flags = aframe_place(bank, int(argv[3]), int(argv[4]))
            draw(bank, frame, x, y, flags).save(argv[5])
        elif len(argv) == 2 and argv[0] == "font":
            print(json.dumps(font_summary(argv[1])))
        elif len(argv) == 3 and argv[0] == "compare":
            a, b = (Image.open(p).convert("RGBA") for p in argv[1:])
            if a.size != b.size:
                print("sizes differ: %s and %s" % (a.size, b.size))
                return 1
            diff = [(i % a.size[0], i // a.size[0], p, q)
                    for i, (p, q) in enumerate(zip(a.getdata(), b.getdata())) if p != q]
            if diff:
                print("%d pixels differ; first at (%d, %d): %s and %s" % ((len(diff),) + diff[0]))
                return 1
        else:
            print(__doc__, file=sys.stderr)
            return 2
    except (BankError, IndexError, struct.error, OSError, ValueError, lzma.LZMAError) as e:
        print("sprite_reader: %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
