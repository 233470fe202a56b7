#!/usr/bin/env bash
# Installs what is missing, builds the engine and a sample game, and runs it.
#   scripts/play.sh [game] [arguments for the game...]
# The game defaults to hello; with no display the run is headless (SDL's
# offscreen video driver) and message boxes go to standard error.
set -euo pipefail
cd "$(dirname "$0")/.."

game=hello
if [ $# -gt 0 ] && [ -d "games/$1" ]; then game=$1; shift; fi

./scripts/setup.sh
cmake --preset release > /dev/null
cmake --build --preset release

cd "build/release/games/$game"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "play: no display, running $game headless"
fi
./mirvo "$@"
