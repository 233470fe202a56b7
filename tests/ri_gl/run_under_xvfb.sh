#!/usr/bin/env bash
# Runs a test program on a private Xvfb display with SDL's x11 driver and Mesa's
# software rasteriser: run_under_xvfb.sh XVFB PROGRAM [ARGUMENTS...]
# Xvfb chooses a free display number itself (-displayfd); exit code 77 (skipped)
# when it does not start.
set -u
xvfb=$1
shift
fifo=$(mktemp -u)
mkfifo "$fifo"
"$xvfb" -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
server=$!
number=""
read -r -t 10 number <"$fifo"
rm -f "$fifo"
if [ -z "$number" ]; then
  kill "$server" 2>/dev/null
  echo "Xvfb did not start: skipped"
  exit 77
fi
DISPLAY=":$number" SDL_VIDEODRIVER=x11 LIBGL_ALWAYS_SOFTWARE=1 "$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit $status
