#!/usr/bin/env bash
# Installs what is missing, builds the engine (release preset) and installs the SDK:
#   scripts/install-sdk.sh PREFIX
# PREFIX gets bin/mirvo and the tools, lib/mirvo/core/ (back ends, console font),
# include/mirvo/, lib/cmake/Mirvo/, lib/pkgconfig/mirvo.pc and share/mirvo/template/.
set -euo pipefail
if [ $# -ne 1 ] || [ "$1" = --help ] || [ "$1" = -h ]; then
  echo "usage: scripts/install-sdk.sh PREFIX    (for example ~/mirvo-sdk)" >&2
  [ $# -eq 1 ] && exit 0
  exit 2
fi
prefix=$1
cd "$(dirname "$0")/.."

./scripts/setup.sh
cmake --preset release > /dev/null
cmake --build --preset release
cmake --install build/release --prefix "$prefix" > /dev/null
prefix=$(cd "$prefix" && pwd)
echo "install-sdk: the Mirvo SDK is in $prefix. A new game:"
echo "  $prefix/bin/mirvo-new-game mygame ~/mygame"
echo "  cmake -S ~/mygame -B ~/mygame/build -DCMAKE_PREFIX_PATH=$prefix && cmake --build ~/mygame/build --target run"
