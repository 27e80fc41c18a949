#!/usr/bin/env python3
"""The benchmark summary over small result files: each case writes one
program's JSON results, runs scripts/bench-summary.py on it and expects the
rows (measure, value, goal, mark) it prints."""

import json
import os
import subprocess
import sys
import tempfile
import unittest

SUMMARY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "bench-summary.py")


def run(name, label="", time=1.0, **counters):
    b = {"name": name, "run_name": name, "run_type": "iteration", "real_time": time, "time_unit": "ms"}
    if label:
        b["label"] = label
    b.update(counters)
    return b


def median(name, label="", time=1.0, **counters):
    b = run(name, label, time, **counters)
    b.update({"name": name + "_median", "run_type": "aggregate", "aggregate_name": "median"})
    return b


# name, benchmarks, expected rows as (benchmark, measure, value, goal, mark)
CASES = [
    ("a reference named in the label, by time and by bytes", [
        run("BM_Fast", "vs BM_Ref goal 0.5", time=2.0),
        run("BM_Slow", "text 4 MiB vs BM_Ref goal 0.8", time=4.0),
        run("BM_Bytes", "vs BM_RefBytes", bytes_per_second=300.0),
        run("BM_Ref", time=1.0),
        run("BM_RefBytes", bytes_per_second=600.0),
    ], [
        ("BM_Fast", "vs BM_Ref", "0.5x", ">= 0.5x", ""),
        ("BM_Slow", "vs BM_Ref", "0.25x", ">= 0.8x", "MISSES GOAL"),
        ("BM_Bytes", "vs BM_RefBytes", "0.5x", "", ""),
    ]),
    ("a missing reference misses its goal", [
        run("BM_Alone", "vs BM_Gone goal 1"),
    ], [
        ("BM_Alone", "vs BM_Gone", "missing", ">= 1x", "MISSES GOAL"),
    ]),
    ("x_ counters are ratios, other counters are not", [
        run("BM_Collect", "goal 0.67", x_plain=0.7, pause_ms=1.5, realtime_factor=80.0),
    ], [
        ("BM_Collect", "vs plain", "0.7x", ">= 0.67x", ""),
    ]),
    ("limits on counters", [
        run("BM_Garbage", "max pause_ms 2", x_plain=1.3, pause_ms=2.5),
        run("BM_Stop", "goal 1 max p99_us 1000", x_plain=1.2, p99_us=400.0),
        run("BM_NoCounter", "max pause_ms 2"),
    ], [
        ("BM_Garbage", "vs plain", "1.3x", "", ""),
        ("BM_Garbage", "pause_ms", "2.5", "<= 2", "MISSES GOAL"),
        ("BM_Stop", "vs plain", "1.2x", ">= 1x", ""),
        ("BM_Stop", "p99_us", "400", "<= 1000", ""),
        ("BM_NoCounter", "pause_ms", "missing", "<= 2", "MISSES GOAL"),
    ]),
    ("medians stand for repeated runs", [
        run("BM_Rep", "vs BM_Ref", time=9.0),
        median("BM_Rep", "vs BM_Ref", time=2.0),
        run("BM_Ref", time=1.0),
    ], [
        ("BM_Rep", "vs BM_Ref", "0.5x", "", ""),
    ]),
]


def table(output):
    """The printed rows as dicts by column, sliced at the header's column
    starts; the last, nameless column is the mark."""
    lines = output.splitlines()
    head_at = next(i for i, line in enumerate(lines) if line.startswith("program"))
    head = lines[head_at]
    names = head.split()
    starts = [head.index(n) for n in names]
    rows = []
    for line in lines[head_at + 1:]:
        if not line.startswith("bench_x"):
            break
        cells = [line[a:b].strip() for a, b in zip(starts, starts[1:])]
        goal = line[starts[-1]:].strip()
        mark = "MISSES GOAL" if goal.endswith("MISSES GOAL") else ""
        cells += [goal.removesuffix(mark).strip(), mark]
        rows.append(dict(zip(names + ["mark"], cells)))
    return rows


class BenchSummaryTest(unittest.TestCase):
    def test_cases(self):
        for name, benchmarks, expected in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                path = os.path.join(folder, "bench_x.json")
                with open(path, "w") as f:
                    json.dump({"benchmarks": benchmarks}, f)
                out = subprocess.run([sys.executable, SUMMARY, path], capture_output=True, text=True)
                self.assertEqual(out.returncode, 0, out.stderr)
                got = [(r["benchmark"], r["measure"], r["value"], r["goal"], r["mark"]) for r in table(out.stdout)]
                self.assertEqual(got, expected, out.stdout)
                misses = sum(1 for e in expected if e[4])
                self.assertEqual(f"{misses} miss their goal" in out.stdout, misses > 0, out.stdout)

    def test_a_keyword_without_its_value_is_reported(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "bench_x.json")
            with open(path, "w") as f:
                json.dump({"benchmarks": [run("BM_Bad", "max pause_ms")]}, f)
            out = subprocess.run([sys.executable, SUMMARY, path], capture_output=True, text=True)
            self.assertIn("a keyword without its value", out.stderr)


if __name__ == "__main__":
    unittest.main()
