#!/usr/bin/env bash
# Builds the demo data and starts the game.
set -euo pipefail
build="${1:-build}"
if [ ! -x "$build/tarnvale" ]; then
  echo "The game program is not built yet: the runtime and platform are still being brought up."
  echo "Nothing to start; 'make test' runs everything that exists so far."
  exit 1
fi
exec "$build/tarnvale" "${@:2}"
