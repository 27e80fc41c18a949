#!/usr/bin/python3
"""A gallery of every screen of the game, for a reviewer to see at a glance.

  scripts/gallery.py [--build DIR] [--out DIR] [--no-run]

Runs the end-to-end tests of the build (ctest -R EndToEnd) with
TV_SCREENSHOT_COPIES set, so that every screenshot their headless programs
take on the demo data is copied aside, then writes contact sheets of every
committed expected picture (tests/**/expected/*.png, as git knows them) and
of those screenshots, each labelled with its folder and its screen: DIR
(default BUILD/gallery) gets sheet-N.png and index.html (every picture at
full size under its label). --no-run reuses the screenshots of the last run.
"""
import argparse
import html
import os
import shutil
import subprocess
import sys

from PIL import Image, ImageDraw

COLUMNS = 4
ROWS = 5
SCALE = 0.5
GAP = 10
LABEL = 30
BACKGROUND = (40, 40, 44)
INK = (235, 230, 215)


def repository():
    here = os.path.dirname(os.path.abspath(__file__))
    return subprocess.run(["git", "-C", here, "rev-parse", "--show-toplevel"], check=True,
                          capture_output=True, text=True).stdout.strip()


def expected_pictures(root):
    names = subprocess.run(["git", "-C", root, "ls-files", "--", "tests/*expected/*.png"], check=True,
                           capture_output=True, text=True).stdout.split()
    return [(os.path.dirname(os.path.dirname(n)), os.path.splitext(os.path.basename(n))[0],
             os.path.join(root, n)) for n in sorted(names)]


def run_screenshots(build, shots):
    shutil.rmtree(shots, ignore_errors=True)
    os.makedirs(shots)
    env = dict(os.environ, TV_SCREENSHOT_COPIES=os.path.abspath(shots))
    jobs = os.environ.get("JOBS", "6")
    done = subprocess.run(["ctest", "-j", jobs, "-R", "EndToEnd", "--output-on-failure"], cwd=build, env=env)
    if done.returncode != 0:
        print("gallery: some end-to-end runs failed; their screenshots are shown as taken", file=sys.stderr)


def taken_screenshots(shots):
    found = []
    for name in sorted(os.listdir(shots)) if os.path.isdir(shots) else []:
        if not name.endswith(".png"):
            continue
        run, _, shot = name[:-4].partition("--")
        # The run's folder is tv-<test>-<pid>: the test names the run.
        test = run[3:] if run.startswith("tv-") else run
        test = test.rsplit("-", 1)[0] if test.rsplit("-", 1)[-1].isdigit() else test
        found.append(("run " + test, shot, os.path.join(shots, name)))
    return found


def write_sheets(pictures, out):
    cell_w = int(640 * SCALE)
    cell_h = int(480 * SCALE)
    per_sheet = COLUMNS * ROWS
    sheets = []
    for first in range(0, len(pictures), per_sheet):
        group = pictures[first:first + per_sheet]
        rows = (len(group) + COLUMNS - 1) // COLUMNS
        sheet = Image.new("RGB", (COLUMNS * (cell_w + GAP) + GAP, rows * (cell_h + LABEL + GAP) + GAP), BACKGROUND)
        draw = ImageDraw.Draw(sheet)
        for i, (folder, screen, path) in enumerate(group):
            x = GAP + (i % COLUMNS) * (cell_w + GAP)
            y = GAP + (i // COLUMNS) * (cell_h + LABEL + GAP)
            draw.text((x, y), screen, fill=INK)
            draw.text((x, y + 13), folder, fill=(160, 160, 150))
            picture = Image.open(path).convert("RGB")
            picture.thumbnail((cell_w, cell_h))
            sheet.paste(picture, (x, y + LABEL))
        name = os.path.join(out, "sheet-%d.png" % (len(sheets) + 1))
        sheet.save(name)
        sheets.append(name)
    return sheets


def write_index(pictures, out):
    with open(os.path.join(out, "index.html"), "w") as page:
        page.write("<!doctype html><meta charset=utf-8><title>Tarnvale: every screen</title>\n"
                   "<style>body{background:#28282c;color:#ebe6d7;font-family:sans-serif}"
                   "figure{display:inline-block;margin:8px}</style>\n")
        for folder, screen, path in pictures:
            page.write('<figure><img src="%s" alt="%s"><figcaption>%s <small>%s</small></figcaption></figure>\n'
                       % (html.escape(os.path.relpath(path, out)), html.escape(screen), html.escape(screen),
                          html.escape(folder)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--out")
    parser.add_argument("--no-run", action="store_true")
    args = parser.parse_args()
    out = args.out or os.path.join(args.build, "gallery")
    shots = os.path.join(out, "shots")
    if not args.no_run:
        run_screenshots(args.build, shots)
    for old in os.listdir(out) if os.path.isdir(out) else []:
        if old.startswith("sheet-"):
            os.remove(os.path.join(out, old))
    os.makedirs(out, exist_ok=True)
    pictures = expected_pictures(repository()) + taken_screenshots(shots)
    sheets = write_sheets(pictures, out)
    write_index(pictures, out)
    print("%d pictures on %d sheets in %s (index.html shows them whole)" % (len(pictures), len(sheets), out))


if __name__ == "__main__":
    main()
