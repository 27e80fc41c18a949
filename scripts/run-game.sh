#!/usr/bin/env bash
# Starts the game on the demo device root that make run has built; further
# arguments go to the program (its host options: --help lists them).
set -euo pipefail
build="${1:-build}"
if [ ! -x "$build/tarnvale" ]; then
  echo "$build/tarnvale is not built: 'make run' builds it and the demo data." >&2
  exit 1
fi
exec "$build/tarnvale" --root "$build/device" "${@:2}"
