#!/usr/bin/env bash
# Runs the soak game headless: run_soak.sh <game folder> <frames> [flat] [serve].
# "flat": memory after the warm-up must stay within 2 % to the end. "serve": a
# loopback HTTP server (python3 -m http.server on 127.0.0.1, a free port) is
# started for the run and its URL given to the game. The game's report goes to
# standard output; the exit status is 0 only when the game printed "soak: passed",
# the engine ended with status 0 and no leak or sanitizer error was reported.
set -uo pipefail
game=$(cd "$1" && pwd)
frames=$2
shift 2
flat= serve=
for word in "$@"; do
  case $word in
    flat) flat=flat ;;
    serve) serve=1 ;;
    *) echo "run_soak.sh: unknown word '$word'" >&2; exit 2 ;;
  esac
done
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
server=
cleanup() {
  [ -n "$server" ] && kill "$server" 2> /dev/null && wait "$server" 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT

url=
if [ -n "$serve" ]; then
  mkdir -p "$work/www"
  head -c 4096 /dev/urandom > "$work/www/blob.bin"
  python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$work/www" > "$work/server.txt" 2>&1 &
  server=$!
  for _ in $(seq 100); do
    port=$(sed -n 's/.*port \([0-9]*\).*/\1/p' "$work/server.txt" | head -1)
    [ -n "$port" ] && break
    sleep 0.1
  done
  [ -n "$port" ] || { echo "run_soak.sh: the HTTP server did not start" >&2; exit 1; }
  url="http://127.0.0.1:$port/blob.bin"
fi

cd "$game"
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER HOME="$work" XDG_DATA_HOME="$work/data" \
  MIRVO_NONINTERACTIVE=1 ASAN_OPTIONS="detect_leaks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}" LSAN_OPTIONS="suppressions=$here/../e2e/lsan.supp" \
  ./mirvo $frames $flat $url > "$work/stdout.txt" 2> "$work/stderr.txt"
status=$?
cat "$work/stdout.txt"
if grep -q "Sanitizer" "$work/stderr.txt"; then
  cat "$work/stderr.txt" >&2
  echo "run_soak.sh: a sanitizer reported an error" >&2
  exit 1
fi
if [ $status -ne 0 ] || ! grep -q "^soak: passed" "$work/stdout.txt"; then
  tail -40 "$work/stderr.txt" >&2
  log=$(ls "$work"/data/*/*/logs/*.log 2> /dev/null | tail -1)
  [ -n "$log" ] && tail -40 "$log" >&2
  echo "run_soak.sh: the soak failed (exit status $status)" >&2
  exit 1
fi
