#!/usr/bin/env bash
# Instructions per glyph for a screen of text (40 lines of 80 characters): the core's
# DrawText into the scripted renderer (single-byte and UTF-8 fonts, without and with
# colour markup, unwrapped and wrapped), SDL2_ttf's TTF_RenderUTF8_Blended of the same
# lines (unwrapped), and the floor (a plain loop writing the glyphs' quads from a
# precomputed table), counted by callgrind inside bench_once, with the ratios.
# Usage: bench/text/callgrind.sh [path to text_bench]
set -euo pipefail
bench=${1:-"$(dirname "$0")/../../build/bench/bench/text/text_bench"}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Prints the instructions per glyph of one case.
per_glyph() {
    local glyphs
    glyphs=$("$bench" --draw-once="$1" | awk '/^glyphs/ {print $2}')
    valgrind --tool=callgrind --collect-atstart=no --toggle-collect=bench_once \
        --callgrind-out-file="$work/$1.out" "$bench" --draw-once="$1" > /dev/null 2> "$work/$1.log"
    awk -v n="$glyphs" '/^summary:/ {printf "%.1f", $2 / n}' "$work/$1.out"
}

floor_bytes=$(per_glyph floor)
floor_utf8=$(per_glyph floor_utf8)
ttf_bytes=$(per_glyph sdl_ttf)
ttf_utf8=$(per_glyph sdl_ttf_utf8)
printf '%-21s %9s %9s %9s %11s %11s\n' case core floor sdl_ttf sdl_ttf/core core/floor
for case in bytes bytes_markup utf8 utf8_markup \
    bytes_wrapped bytes_markup_wrapped utf8_wrapped utf8_markup_wrapped; do
    core=$(per_glyph "$case")
    floor=$floor_bytes ttf=$ttf_bytes
    if [[ $case == utf8* ]]; then floor=$floor_utf8 ttf=$ttf_utf8; fi
    awk -v c="$case" -v core="$core" -v floor="$floor" -v ttf="$ttf" 'BEGIN {
        printf "%-21s %9.1f %9.1f %9.1f %10.1fx %10.2fx\n", c, core, floor, ttf, ttf / core,
            core / floor }'
done
echo "instructions per glyph (one screen of 3200 characters, after a warm-up screen);"
echo "the wrapped cases break each line about halfway (the general layout)"
