#!/usr/bin/env python3
"""The layer check over small fixture trees: each case writes a tree, runs
scripts/layer_check.py on it and expects its exit status and report."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "layer_check.py")

# Files every tree holds: one header per layer folder.
BASE = {
    "log/Log.h": "",
    "wince/wince.h": "",
    "wince/wince_internal.h": "",
    "runtime/Object.h": "",
    "runtime/java/Vector.h": "",
    "platform/storage/File.h": "",
    "platform/lcdui/Image.h": "",
    "platform/shell/Shell.h": "",
    "engine/Pack.h": "",
    "game/shell/Screen.h": "",
    "game/journey/Journey.h": "",
    "game/minigames/Minigame.h": "",
}

# name, extra files, expected exit status, text the report holds
CASES = [
    ("each layer on the ones before it", {
        "wince/wince.cpp": '#include "wince/wince.h"\n#include "wince/wince_internal.h"\n#include "log/Log.h"\n',
        "runtime/Object.cpp": '#include "runtime/Object.h"\n#include "wince/wince.h"\n#include <vector>\n',
        "platform/lcdui/Image.cpp": '#include "platform/storage/File.h"\n#include "runtime/java/Vector.h"\n',
        "platform/shell/Shell.cpp": '#include "platform/lcdui/Image.h"\n',
        "engine/Pack.cpp": '#  include "platform/storage/File.h"\n#include "Pack.h"\n',
        "game/journey/Journey.cpp": '#include "game/shell/Screen.h"\n#include "engine/Pack.h"\n',
        "game/tarnvale/main.cpp": '#include "game/journey/Journey.h"\n#include "game/minigames/Minigame.h"\n'
                                  '#include "platform/shell/Shell.h"\n',
        "tests/Anything.cpp": '#include "game/minigames/Minigame.h"\n#include "wince/wince_internal.h"\n',
    }, 0, ""),
    ("an upward include", {
        "runtime/Object.cpp": '#include "runtime/Object.h"\n#include "platform/shell/Shell.h"\n',
    }, 1, 'runtime/Object.cpp:2: includes "platform/shell/Shell.h" of platform/shell'),
    ("an upward include by a relative path", {
        "runtime/Object.cpp": '#include "../engine/Pack.h"\n',
    }, 1, 'runtime/Object.cpp:1: includes "../engine/Pack.h" of engine'),
    ("a platform part before the one it includes", {
        "platform/storage/File.cpp": '#include "platform/lcdui/Image.h"\n',
    }, 1, "platform/storage/File.cpp:1: includes \"platform/lcdui/Image.h\" of platform/lcdui"),
    ("one game folder into another", {
        "game/journey/Journey.cpp": '#include "game/minigames/Minigame.h"\n',
    }, 1, "game/journey/Journey.cpp:1: includes \"game/minigames/Minigame.h\" of game/minigames"),
    ("a game folder including the program", {
        "game/tarnvale/Program.h": "",
        "game/journey/Journey.cpp": '#include "game/tarnvale/Program.h"\n',
    }, 1, "game/journey/Journey.cpp:1: includes \"game/tarnvale/Program.h\" of game/tarnvale"),
    ("the log using another layer", {
        "log/Log.cpp": '#include "wince/wince.h"\n',
    }, 1, "log may include only log"),
    ("another layer's internal header", {
        "runtime/Thread.cpp": '#include "wince/wince_internal.h"\n',
    }, 1, "an internal header of wince"),
    ("a layer folder's file including a test header", {
        "tests/Support.h": "",
        "engine/Pack.cpp": '#include "tests/Support.h"\n',
    }, 1, "outside the layers"),
    ("an include that names no file", {
        "engine/Pack.cpp": '#include "engine/Gone.h"\n',
    }, 1, "which names no file"),
    ("a folder in no layer", {
        "game/extras/Extra.cpp": "",
    }, 1, "game/extras/Extra.cpp: in no layer"),
]


class LayerCheckTest(unittest.TestCase):
    def test_cases(self):
        for name, extra, status, report in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                for path, text in {**BASE, **extra}.items():
                    os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                    with open(os.path.join(root, path), "w") as f:
                        f.write(text)
                run = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
                self.assertEqual(run.returncode, status, run.stdout + run.stderr)
                self.assertIn(report, run.stdout)
                if status != 0:
                    self.assertEqual(len(run.stdout.splitlines()), 1, run.stdout)


if __name__ == "__main__":
    unittest.main()
