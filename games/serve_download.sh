#!/usr/bin/env bash
# Serves a picture on 127.0.0.1 with Python's HTTP server and runs hello twice
# against it: the first run downloads the picture into the game's cache, the
# second reads it from there. hello draws the picture in its top right corner; the
# screenshots of both runs are copied to <build>/download/. The player's folder is a
# temporary one, so nothing else of this stays behind.
#   games/serve_download.sh [build folder]   (default: build/release, built first)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
game="$build/games/hello"
if [ $# -eq 0 ]; then
  cmake --preset release > /dev/null
  cmake --build --preset release --target hello_prog mirvo > /dev/null
fi

served=$(mktemp -d)
data=$(mktemp -d)
cp games/hello/screenshot.png "$served/picture.png"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$served" 2> "$served/requests.log" > /dev/null &
server=$!
cleanup() {
  kill "$server" 2> /dev/null || true
  wait "$server" 2> /dev/null || true
  rm -f "$game/download.url"
  rm -rf "$served" "$data"
}
trap cleanup EXIT

for _ in $(seq 50); do
  python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 0.2)" 2> /dev/null && break
  sleep 0.1
done

echo "http://127.0.0.1:$port/picture.png" > "$game/download.url"
for run in first second; do
  XDG_DATA_HOME="$data" "$game/mirvo" 60 "user://shots/$run.png" > /dev/null 2>&1
  log=$(ls -t "$data"/Mirvo/Mirvo_Hello/logs/*.log | head -n 1)
  echo "== $run run:"
  grep -E "hello: (HttpRequest|')|HTTP trying|download|cache" "$log" | sed 's/^[0-9]*: \[[^]]*\] //'
done
echo "== cache: $(ls "$data"/Mirvo/Mirvo_Hello/cache)"
echo "== requests the server saw: $(grep -c 'GET /picture.png' "$served/requests.log")"
mkdir -p "$build/download"
cp "$data"/Mirvo/Mirvo_Hello/shots/*.png "$build/download/"
echo "== screenshots with the downloaded picture in the top right corner: $build/download/"
