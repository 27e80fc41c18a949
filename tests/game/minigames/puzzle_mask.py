#!/usr/bin/env python3
"""Reads a puzzle mask drawn to PNG and prints its pieces, one line each in
the order their colours first appear in rows from the top left:
"rrggbb left right top bottom". A pixel starts a piece when its colour
differs from the pixel before it (the first from magenta), is not fully
transparent black, is not magenta and has not been seen; at most 32."""
import sys

from PIL import Image


def pieces(path):
    image = Image.open(path).convert("RGBA")
    width, height = image.size
    data = list(image.getdata())
    colours, boxes = [], {}
    before = (255, 0, 255)
    for i, (r, g, b, a) in enumerate(data):
        rgb = (r, g, b)
        x, y = i % width, i // width
        if rgb in boxes:
            left, right, top, bottom = boxes[rgb]
            boxes[rgb] = (min(left, x), max(right, x), min(top, y), max(bottom, y))
        elif rgb != before and not (a == 0 and rgb == (0, 0, 0)) and rgb != (255, 0, 255) and len(colours) < 32:
            colours.append(rgb)
            boxes[rgb] = (x, x, y, y)
        before = rgb
    return [(c, boxes[c]) for c in colours]


if __name__ == "__main__":
    for (r, g, b), (left, right, top, bottom) in pieces(sys.argv[1]):
        print(f"{r:02x}{g:02x}{b:02x} {left} {right} {top} {bottom}")
