#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the sanitizer build
# (address and undefined behaviour) with the whole suite, then the thread and
# lock tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh

cmake --preset test > /dev/null
cmake --build --preset test
ctest --preset test

cmake --preset tsan > /dev/null
cmake --build --preset tsan
ctest --preset tsan
