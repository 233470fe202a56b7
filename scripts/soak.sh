#!/usr/bin/env bash
# The full soak: scripts/soak.sh [frames] (default 100000) builds the release preset
# (the engine, ri_soft and the soak game) and runs the soak game headless and
# unpaced for that many frames, with a loopback HTTP server to fetch from. Every
# 1,000 frames the game checks its invariants and prints its resident memory; it
# fails when memory at the end is more than 2 % above its value after the warm-up
# (the first tenth of the run). The figures belong in docs/benchmarks.md.
# MIRVO_SOAK_PRESET=test runs it on the sanitizer build instead (leak checking at
# the end; AddressSanitizer's quarantine held to 16 MiB so that memory can settle).
set -euo pipefail
cd "$(dirname "$0")/.."
frames=${1:-100000}
launcher=()
if command -v ccache > /dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
preset=${MIRVO_SOAK_PRESET:-release}
cmake --preset "$preset" "${launcher[@]}" > /dev/null
cmake --build --preset "$preset" --target mirvo ri_soft soak_prog soak_folder
if [ "$preset" = test ]; then
  export ASAN_OPTIONS=quarantine_size_mb=16
fi
./tests/soak/run_soak.sh "build/$preset/games/soak" "$frames" flat serve
