#!/usr/bin/env bash
# Instructions per sprite of ri_soft (one thread) and of SDL's software renderer for
# one frame of each scene of ri_soft_bench, counted by callgrind inside bench_once,
# with the ratio SDL over ri_soft and the share of ri_soft's count in its top
# functions. Usage: bench/ri_soft/callgrind.sh [path to ri_soft_bench] [scenes...]
set -euo pipefail
bench=${1:-"$(dirname "$0")/../../build/bench/bench/ri_soft/ri_soft_bench"}
shift || true
scenes=("$@")
[ ${#scenes[@]} -gt 0 ] || scenes=(a a2 b c)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Sets instructions and sprites for renderer/scene.
count() {
    local out="$work/${1}_$2.out"
    sprites=$("$bench" --draw-once="$1/$2" | awk '/^sprites/ {print $2}')
    valgrind --tool=callgrind --collect-atstart=no --toggle-collect=bench_once \
        --callgrind-out-file="$out" "$bench" --draw-once="$1/$2" > /dev/null 2> "$work/$1_$2.log"
    instructions=$(awk '/^summary:/ {print $2}' "$out")
}

printf '%-6s %14s %14s %9s\n' scene ri_soft/sprite sdl/sprite sdl/ri_soft
for scene in "${scenes[@]}"; do
    count ri_soft "$scene"
    ours=$instructions
    count sdl "$scene"
    awk -v s="$scene" -v n="$sprites" -v ours="$ours" -v sdl="$instructions" 'BEGIN {
        printf "%-6s %14.1f %14.1f %8.2fx\n", s, ours / n, sdl / n, sdl / ours }'
done
for scene in "${scenes[@]}"; do
    echo "--- ri_soft, scene $scene: functions by own instructions"
    callgrind_annotate "$work/ri_soft_$scene.out" 2> /dev/null | grep -E '^ *[0-9,]+ \(' | head -8
done
