#!/usr/bin/env bash
# Installs what is missing, builds the engine and a sample game, and runs it.
#   scripts/play.sh [game] [arguments for the game...]
# The game defaults to hello; with no display the run is headless (SDL's
# offscreen video driver) and message boxes go to standard error.
# MIRVO_RENDERER=ri_gl ./scripts/play.sh runs it on the OpenGL renderer.
set -euo pipefail
cd "$(dirname "$0")/.."

game=hello
if [ $# -gt 0 ] && [ -d "games/$1" ]; then game=$1; shift; fi

./scripts/setup.sh
cmake --preset release > /dev/null
cmake --build --preset release

cd "build/release/games/$game"
# MIRVO_RENDERER=ri_gl runs the game on another renderer library of its core/
# folder: from a copy of the game folder whose prog.xml names that renderer.
renderer=${MIRVO_RENDERER:-}
if [ -n "$renderer" ]; then
  if ! [[ "$renderer" =~ ^[A-Za-z0-9_]+$ ]] || [ ! -f "core/$renderer.so" ]; then
    echo "play: no renderer library core/$renderer.so" >&2
    exit 1
  fi
  copy="../$game-$renderer"
  rm -rf "$copy"
  mkdir -p "$copy"
  cp -R . "$copy"
  sed -i -E "s/renderer_implementation=\"[^\"]*\"/renderer_implementation=\"$renderer\"/g" \
    "$copy/prog.xml"
  cd "$copy"
  echo "play: $game on $renderer"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "play: no display, running $game headless"
fi
./mirvo "$@"
