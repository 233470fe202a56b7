#!/usr/bin/env bash
# Instructions per sprite of the core's drawing front end (DrawBitmap, and FillRect
# for untextured quads) and of SDL's geometry
# batching (on a window's software renderer, and on SDL_CreateSoftwareRenderer's
# surface), counted by callgrind inside bench_once for one frame's sprites, per
# texture pattern, with the ratios. For SDL, the part spent in SDL_RenderGeometry
# (queueing) is shown apart from the rest (SDL_RenderFlush running the queue).
# Usage: bench/frontend/callgrind.sh [path to frontend_bench]
set -euo pipefail
bench=${1:-"$(dirname "$0")/../../build/bench/bench/frontend/frontend_bench"}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Sets instructions, sprites and queueing (SDL_RenderGeometry's part) for peer-case.
count() {
    local name=$1-$2
    sprites=$("$bench" --draw-once="$name" | awk '/^sprites/ {print $2}')
    valgrind --tool=callgrind --collect-atstart=no --toggle-collect=bench_once \
        --callgrind-out-file="$work/$name.out" "$bench" --draw-once="$name" \
        > /dev/null 2> "$work/$name.log"
    instructions=$(awk '/^summary:/ {print $2}' "$work/$name.out")
    queueing=$(callgrind_annotate --inclusive=yes "$work/$name.out" 2> /dev/null |
        awk '/:SDL_RenderGeometry / {gsub(",", "", $1); print $1; exit}')
    queueing=${queueing:-0}
}

printf '%-6s %10s %10s %9s %9s %12s %14s\n' case core sdl queueing sdl/core sdl_surface \
    surface/core
for case in one 16 every; do
    count core "$case"
    core_i=$instructions
    count sdl "$case"
    sdl_i=$instructions sdl_q=$queueing
    count sdl_surface "$case"
    awk -v c="$case" -v n="$sprites" -v core="$core_i" -v sdl="$sdl_i" -v q="$sdl_q" \
        -v surface="$instructions" 'BEGIN {
        printf "%-6s %10.1f %10.1f %9.1f %8.2fx %12.1f %13.2fx\n", c, core / n, sdl / n, q / n,
            sdl / core, surface / n, surface / core }'
done
count core_fill one
awk -v n="$sprites" -v core="$instructions" 'BEGIN {
    printf "FillRect: %.1f instructions a quad in the core\n", core / n }'
echo "instructions per sprite over $sprites sprites (one frame, after a warm-up frame);"
echo "queueing: the part of sdl inside SDL_RenderGeometry; ratios: SDL's count over the core's"
