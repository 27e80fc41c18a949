#!/usr/bin/env python3
"""Summary of the benchmarks' ratios to their references.

Reads the JSON files the benchmark programs write with
--benchmark_out=<file> --benchmark_out_format=json (one per program) and
prints one table row for every benchmark measured beside a reference in the
same run. A benchmark says so in one of two ways:

  label   "vs <reference> [goal <g>]": the reference is another benchmark of
          the same program, named as it is printed (its run name, e.g.
          "BM_MemcpyFrame" or "BM_CurlCommandLine/262144/real_time"). The
          ratio is the benchmark's throughput over the reference's: from
          bytes_per_second when both report it, else from items_per_second,
          else the reference's time over the benchmark's.
  counter "x_<reference>": a benchmark that times its reference itself reports
          the ratio directly, computed the same way (the reference's time over
          its own for the same work). Its label may carry "goal <g>".

A ratio of 1 is as fast as the reference, 0.25 takes four times its time.
"goal <g>" asks for a ratio of at least g; rows below their goal are marked.
Medians are used when the run has repetitions, else the single run. Anything
without a reference is left to the programs' own output.
"""
import json
import re
import sys

LABEL = re.compile(r"^vs (?P<ref>\S+)(?: goal (?P<goal>[0-9.]+))?\s*$")
GOAL_ONLY = re.compile(r"^goal (?P<goal>[0-9.]+)\s*$")


def runs(path):
    """The benchmark runs of one file by run name: medians when aggregated."""
    with open(path) as f:
        data = json.load(f)
    singles, medians = {}, {}
    for b in data.get("benchmarks", []):
        if b.get("error_occurred"):
            continue
        name = b.get("run_name", b["name"])
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "median":
                medians[name] = b
        else:
            singles.setdefault(name, b)
    singles.update(medians)
    return singles


def seconds(b):
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b.get("time_unit", "ns")]
    return b["real_time"] * scale


def ratio(b, ref):
    for rate in ("bytes_per_second", "items_per_second"):
        if rate in b and rate in ref and ref[rate] > 0:
            return b[rate] / ref[rate]
    return seconds(ref) / seconds(b) if seconds(b) > 0 else None


def rows(path):
    program = path.rsplit("/", 1)[-1].removesuffix(".json")
    table = runs(path)
    for name, b in table.items():
        label = b.get("label", "") or ""
        m = LABEL.match(label)
        if m:
            ref = table.get(m["ref"])
            value = ratio(b, ref) if ref is not None else None
            yield program, name, m["ref"], value, m["goal"]
            continue
        goal = GOAL_ONLY.match(label)
        for key, value in b.items():
            if key.startswith("x_") and isinstance(value, (int, float)):
                yield program, name, key[2:], float(value), goal["goal"] if goal else None


def main(paths):
    found = []
    for path in paths:
        try:
            found.extend(rows(path))
        except (OSError, ValueError, KeyError) as e:
            print(f"bench-summary: {path}: {e}", file=sys.stderr)
    if not found:
        print("bench-summary: no benchmark with a reference")
        return 0
    head = ("program", "benchmark", "reference", "ratio", "time", "goal", "")
    lines = []
    below = 0
    for program, name, ref, value, goal in found:
        ok = ""
        if value is None:
            shown, time = "missing", ""
        else:
            shown, time = f"{value:.3g}x", f"{1 / value:.3g}x" if value > 0 else ""
        if goal is not None:
            if value is None or value < float(goal):
                ok = "BELOW GOAL"
                below += 1
            goal = f">= {float(goal):g}x"
        lines.append((program, name, ref, shown, time, goal or "", ok))
    widths = [max(len(str(r[i])) for r in [head] + lines) for i in range(len(head))]
    print("\n== Ratios to the references (throughput over the reference's; time = its inverse)")
    for r in [head] + lines:
        print("  ".join(str(c).ljust(w) for c, w in zip(r, widths)).rstrip())
    if below:
        print(f"{below} below their goal")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
