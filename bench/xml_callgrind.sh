#!/usr/bin/env bash
# Instructions per byte of the XML reader, pugixml and expat on the benchmark's
# document, counted by callgrind inside each parser's one call, with the ratios.
# Usage: bench/xml_callgrind.sh [path to xml_reader_bench]
set -euo pipefail
bench=${1:-"$(dirname "$0")/../build/bench/bench/xml_reader_bench"}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

declare -A per_byte
for parser in mirvo pugixml expat dataman; do
  bytes=$("$bench" --parse-once=$parser | awk '{print $2}')
  valgrind --tool=callgrind --collect-atstart=no --toggle-collect="bench_parse_$parser" \
    --toggle-collect="bench_load_$parser" --callgrind-out-file="$work/$parser.out" \
    "$bench" --parse-once=$parser > /dev/null 2> "$work/$parser.log"
  instructions=$(awk '/^summary:/ {print $2}' "$work/$parser.out")
  per_byte[$parser]=$(awk -v i="$instructions" -v b="$bytes" 'BEGIN {printf "%.2f", i / b}')
  printf '%-8s %14s instructions  %6s per byte\n' "$parser" "$instructions" "${per_byte[$parser]}"
done
awk -v m="${per_byte[mirvo]}" -v p="${per_byte[pugixml]}" -v e="${per_byte[expat]}" 'BEGIN {
  printf "expat / reader: %.2fx   pugixml / reader: %.2fx\n", e / m, p / m }'
