#!/usr/bin/env python3
"""Checks that every include of the code folders respects the layers.

    layer_check.py [ROOT]     (ROOT: the source tree; by default this script's)

Layers, first to last: log (a leaf every layer may use), wince, runtime,
runtime/java, the platform's parts (storage, lcdui, media, net, shell),
engine, game/shell, then the other game folders, then the program
game/tarnvale. A file may include its own folder and the folders before it;
the game folders after game/shell build on it and never include one another
(they meet through the shell's registrations); the program may include every
game folder. A header named *_internal.h or *Internal.h is included only
from its own folder. tests/, bench/, tools/ and scripts/ are not checked:
they may include any layer.

Every quoted include is resolved as the compiler does (beside the including
file, then from ROOT); one that names no file, or a source file in a layer
folder that belongs to no layer, is reported too. Exit status 1 when
anything is reported, with one line per fault.
"""

import os
import re
import sys

ORDER = [
    "log",
    "wince",
    "runtime",
    "runtime/java",
    "platform/storage",
    "platform/lcdui",
    "platform/media",
    "platform/net",
    "platform/shell",
    "engine",
    "game/shell",
]
# Each builds on everything in ORDER, never on one another.
GAME_PEERS = ["game/journey", "game/screens", "game/minigames", "game/online"]
# The game program, after every game folder.
PROGRAM = "game/tarnvale"

UNITS = ORDER + GAME_PEERS + [PROGRAM]
ROOTS = sorted({unit.split("/")[0] for unit in UNITS})
SOURCE = re.compile(r"\.(h|hpp|c|cc|cpp|inl)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
INTERNAL = re.compile(r"(_internal|Internal)\.h$")


def allowed(unit):
    if unit == PROGRAM:
        return UNITS
    if unit in GAME_PEERS:
        return ORDER + [unit]
    return ORDER[: ORDER.index(unit) + 1]


def unit_of(path):
    """The layer of a path relative to the root (longest folder match), or None."""
    best = None
    for unit in UNITS:
        if path.startswith(unit + "/") and (best is None or len(unit) > len(best)):
            best = unit
    return best


def resolve(root, source, name):
    for base in (os.path.dirname(source), root):
        candidate = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(candidate):
            return os.path.relpath(candidate, root)
    return None


def check_file(root, path, unit, faults):
    source = os.path.join(root, path)
    with open(source, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            name = match.group(1)
            where = f"{path}:{number}: includes \"{name}\""
            target = resolve(root, source, name)
            if target is None:
                faults.append(f"{where}, which names no file")
                continue
            target = target.replace(os.sep, "/")
            target_unit = unit_of(target)
            if target_unit is None:
                faults.append(f"{where} ({target}), outside the layers")
            elif target_unit not in allowed(unit):
                faults.append(f"{where} of {target_unit}: {unit} may include only "
                              + ", ".join(allowed(unit)))
            elif INTERNAL.search(target) and target_unit != unit:
                faults.append(f"{where}, an internal header of {target_unit}")


def check(root):
    faults = []
    for top in ROOTS:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for file in sorted(files):
                if not SOURCE.search(file):
                    continue
                path = os.path.relpath(os.path.join(folder, file), root).replace(os.sep, "/")
                unit = unit_of(path)
                if unit is None:
                    faults.append(f"{path}: in no layer (scripts/layer_check.py lists them)")
                    continue
                check_file(root, path, unit, faults)
    return faults


def main(argv):
    if len(argv) > 2:
        print("usage: layer_check.py [ROOT]", file=sys.stderr)
        return 2
    root = os.path.abspath(argv[1] if len(argv) == 2 else os.path.join(os.path.dirname(__file__), ".."))
    faults = check(root)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) break the layers", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
