#!/usr/bin/env python3
"""make run's commands, as make would run them (make --dry-run): the build
asks for the game program and the demo data only, never for every target
(which builds every test first), and the game is started on that build."""

import os
import shlex
import subprocess
import sys
import unittest

SOURCE = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def dry_run(target, build):
    out = subprocess.run(["make", "--no-print-directory", "--dry-run", target, "BUILD=" + build, "JOBS=6"],
                         cwd=SOURCE, check=True, capture_output=True, text=True).stdout
    return [shlex.split(line) for line in out.splitlines() if line.strip()]


def targets_of(build_command):
    """The --target names of a `cmake --build` command; None for all targets."""
    words = build_command[3:]
    if "--target" not in words:
        return None
    names = []
    for word in words[words.index("--target") + 1:]:
        if word.startswith("-"):
            break
        names.append(word)
    return names


class MakeRunTest(unittest.TestCase):
    def test_run_builds_the_program_and_the_demo_data_only(self):
        build = "/tmp/tv-make-run-build"
        commands = dry_run("run", build)
        builds = [c for c in commands if c[:2] == ["cmake", "--build"]]
        self.assertTrue(builds, commands)
        built = set()
        for c in builds:
            self.assertEqual(c[2], build, c)
            names = targets_of(c)
            self.assertIsNotNone(names, "builds every target, the tests too: " + " ".join(c))
            built.update(names)
        self.assertEqual(built, {"tarnvale", "demo-data"})
        self.assertEqual(commands[-1], ["./scripts/run-game.sh", build])

    def test_test_still_builds_everything(self):
        commands = dry_run("test", "build")
        self.assertIn(["cmake", "--build", "build", "-j", "6"], commands)


if __name__ == "__main__":
    unittest.main()
