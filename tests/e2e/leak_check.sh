#!/usr/bin/env bash
# Runs a built game folder headless under the sanitizer build with leak checking on:
# leak_check.sh <game folder> [arguments for the game...]. Fails when the engine
# ends with a status other than 0 or LeakSanitizer (or another sanitizer) reports.
# Only the system libraries' lasting allocations are suppressed (lsan.supp).
set -uo pipefail
game=$(cd "$1" && pwd)
shift
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$game"
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER HOME="$work" XDG_DATA_HOME="$work/data" \
  MIRVO_NONINTERACTIVE=1 ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$here/lsan.supp" \
  ./mirvo "$@" > /dev/null 2> "$work/stderr.txt"
status=$?
if grep -q "Sanitizer" "$work/stderr.txt" || [ $status -ne 0 ]; then
  cat "$work/stderr.txt" >&2
  echo "leak_check.sh: $(basename "$game") ended with status $status" >&2
  exit 1
fi
echo "leak_check.sh: $(basename "$game") ended cleanly, no leak reported"
