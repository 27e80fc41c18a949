#!/usr/bin/env bash
# Starts the game on the demo device root that make run has built.
set -euo pipefail
build="${1:-build}"
if [ ! -x "$build/tarnvale" ]; then
  echo "The game program is not built yet: the runtime, the platform and part of the game engine exist, the game does not."
  echo "The demo device root is in $build/device; 'make test' runs everything that exists so far,"
  echo "and '$build/tests/shell_test_app --root $build/device' runs the platform with its test MIDlet."
  exit 0
fi
exec "$build/tarnvale" --root "$build/device" "${@:2}"
