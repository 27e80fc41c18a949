#!/usr/bin/python3
"""Sheets for looking at changed expected pictures before they are committed.

  scripts/review-pictures.py [--since REV] [--out DIR] [PNG ...]

Each changed picture (the working tree against REV, default HEAD; or the
PNG files named) gets one row: the committed picture, the new one, and the
new one with every differing pixel marked in red, under the file's name and
the count of differing pixels. Rows are put four to a sheet, written to DIR
(default build/picture-review) as sheet-N.png; the names of the sheets are
printed.
"""
import argparse
import io
import os
import subprocess
import sys

from PIL import Image, ImageDraw

ROWS_PER_SHEET = 4
SCALE = 0.5
GAP = 8
LABEL = 18


def git(*args):
    return subprocess.run(["git", *args], check=True, capture_output=True).stdout


def changed_pngs(since):
    names = git("diff", "--name-only", since, "--", "*.png").decode().split()
    names += git("ls-files", "--others", "--exclude-standard", "--", "*.png").decode().split()
    return sorted(set(names))


def committed(since, name):
    try:
        return Image.open(io.BytesIO(git("show", f"{since}:{name}"))).convert("RGB")
    except subprocess.CalledProcessError:
        return None


def marked(old, new):
    out = new.copy()
    if old is None or old.size != new.size:
        return out, -1
    a, b, o = old.load(), new.load(), out.load()
    count = 0
    for y in range(new.height):
        for x in range(new.width):
            if a[x, y] != b[x, y]:
                o[x, y] = (255, 0, 0)
                count += 1
    return out, count


def small(picture):
    return picture.resize((max(1, int(picture.width * SCALE)), max(1, int(picture.height * SCALE))))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--since", default="HEAD")
    parser.add_argument("--out", default="build/picture-review")
    parser.add_argument("pictures", nargs="*")
    args = parser.parse_args()

    names = args.pictures or changed_pngs(args.since)
    if not names:
        print("no changed pictures")
        return 0
    rows = []
    for name in names:
        if not os.path.exists(name):
            continue
        new = Image.open(name).convert("RGB")
        old = committed(args.since, name)
        diff, count = marked(old, new)
        cells = [small(old) if old is not None else None, small(new), small(diff)]
        label = f"{name}: " + ("new picture" if old is None else f"{count} pixels differ" if count >= 0 else "size changed")
        rows.append((label, cells))

    os.makedirs(args.out, exist_ok=True)
    for n in range(0, len(rows), ROWS_PER_SHEET):
        chunk = rows[n:n + ROWS_PER_SHEET]
        width = max(sum((c.width if c else 0) + GAP for c in cells) for _, cells in chunk)
        height = sum(LABEL + max(c.height for c in cells if c) + GAP for _, cells in chunk)
        sheet = Image.new("RGB", (max(width, 400), height), (40, 40, 40))
        draw = ImageDraw.Draw(sheet)
        y = 0
        for label, cells in chunk:
            draw.text((4, y + 3), label, fill=(255, 255, 255))
            y += LABEL
            x = 0
            for c in cells:
                if c is not None:
                    sheet.paste(c, (x, y))
                x += (c.width if c is not None else cells[1].width) + GAP
            y += max(c.height for c in cells if c) + GAP
        path = os.path.join(args.out, f"sheet-{n // ROWS_PER_SHEET + 1}.png")
        sheet.save(path)
        print(path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
