#!/usr/bin/env python3
"""Summary of the benchmarks' ratios to their references and their limits.

Reads the JSON files the benchmark programs write with
--benchmark_out=<file> --benchmark_out_format=json (one per program) and
prints one table row for every benchmark measured beside a reference in the
same run, and one for every limit a benchmark sets on one of its counters.
A benchmark says so in its label, which may also carry words of its own
(none of them "vs", "goal" or "max"):

  vs <reference>  the reference is another benchmark of the same program,
                  named as it is printed (its run name, e.g. "BM_MemcpyFrame"
                  or "BM_Lzma_Liblzma/0"). The ratio is the benchmark's
                  throughput over the reference's: from bytes_per_second when
                  both report it, else from items_per_second, else the
                  reference's time over the benchmark's.
  goal <g>        the ratio should be at least g. Without "vs", it applies to
                  the benchmark's "x_<reference>" counters: a benchmark that
                  times its reference itself reports the ratio directly,
                  computed the same way (the reference's time over its own
                  for the same work). Only counters named x_... are ratios.
  max <counter> <v>
                  the counter (a time, say pause_ms) should be at most v.

A ratio of 1 is as fast as the reference, 0.25 takes four times its time.
Rows that miss their goal or limit are marked. Medians are used when the run
has repetitions, else the single run. Anything without a reference or a
limit is left to the programs' own output.
"""
import json
import sys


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


def parse_label(label):
    """The label's reference, ratio goal and counter limits: (ref, goal, [(counter, max)])."""
    words = label.split()
    ref, goal, limits = None, None, []
    i = 0
    try:
        while i < len(words):
            w = words[i]
            if w == "vs":
                ref = words[i + 1]
                i += 2
            elif w == "goal":
                goal = float(words[i + 1])
                i += 2
            elif w == "max":
                limits.append((words[i + 1], float(words[i + 2])))
                i += 3
            else:
                i += 1
    except (IndexError, ValueError):
        raise ValueError(f"label {label!r}: a keyword without its value")
    return ref, goal, limits


def rows(path):
    """(program, benchmark, measure, value, shown, goal text, met) for each row."""
    program = path.rsplit("/", 1)[-1].removesuffix(".json")
    table = runs(path)
    for name, b in table.items():
        ref, goal, limits = parse_label(b.get("label", "") or "")
        goal_text = f">= {goal:g}x" if goal is not None else ""
        if ref is not None:
            other = table.get(ref)
            value = ratio(b, other) if other is not None else None
            yield program, name, f"vs {ref}", value, "ratio", goal_text, goal is None or (value or 0) >= goal
        else:
            for key, value in b.items():
                if key.startswith("x_") and isinstance(value, (int, float)):
                    yield (program, name, f"vs {key[2:]}", float(value), "ratio", goal_text,
                           goal is None or value >= goal)
        for counter, most in limits:
            value = b.get(counter)
            value = float(value) if isinstance(value, (int, float)) else None
            yield program, name, counter, value, "value", f"<= {most:g}", value is not None and value <= most


def shown(value, kind):
    if value is None:
        return "missing", ""
    if kind == "value":
        return f"{value:.4g}", ""
    return f"{value:.3g}x", f"{1 / value:.3g}x" if value > 0 else ""


def main(paths):
    found = []
    for path in paths:
        try:
            found.extend(rows(path))
        except (OSError, ValueError, KeyError) as e:
            print(f"bench-summary: {path}: {e}", file=sys.stderr)
    if not found:
        print("bench-summary: no benchmark with a reference or a limit")
        return 0
    head = ("program", "benchmark", "measure", "value", "time", "goal", "")
    lines = []
    missed = 0
    for program, name, measure, value, kind, goal, met in found:
        value_text, time_text = shown(value, kind)
        mark = ""
        if goal and not met:
            mark = "MISSES GOAL"
            missed += 1
        lines.append((program, name, measure, value_text, time_text, goal, mark))
    widths = [max(len(str(r[i])) for r in [head] + lines) for i in range(len(head))]
    print("\n== Benchmarks beside their references (ratio: throughput over the reference's; "
          "time: its inverse) and their limits")
    for r in [head] + lines:
        print("  ".join(str(c).ljust(w) for c, w in zip(r, widths)).rstrip())
    if missed:
        print(f"{missed} miss their goal")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
