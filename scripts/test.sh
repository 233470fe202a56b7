#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the sanitizer build
# (address and undefined behaviour) with the whole suite, the core's tests under
# ThreadSanitizer, then each fuzz target for a bounded number of inputs.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh

cmake --preset test > /dev/null
cmake --build --preset test
ctest --preset test

cmake --preset tsan > /dev/null
cmake --build --preset tsan
ctest --preset tsan

if compgen -G "fuzz/*.cmake" > /dev/null && command -v clang++ > /dev/null; then
  cmake --preset fuzz > /dev/null
  cmake --build --preset fuzz
  ctest --preset fuzz
fi
