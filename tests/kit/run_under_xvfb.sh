#!/usr/bin/env bash
# Runs a test program against a private Xvfb display. Without Xvfb the
# program is still run, with no display, and skips its tests.
set -u
program="$1"
shift
if ! command -v Xvfb >/dev/null 2>&1; then
  exec env -u DISPLAY -u WAYLAND_DISPLAY KIT_NO_XVFB=1 "$program" "$@"
fi
# The first display number with neither a lock nor a socket.
n=90
while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null' EXIT
for _ in $(seq 1 100); do
  [ -e "/tmp/.X11-unix/X$n" ] && break
  kill -0 "$xvfb" 2>/dev/null || { echo "Xvfb did not start on :$n" >&2; exit 1; }
  sleep 0.05
done
env -u WAYLAND_DISPLAY -u KELVORIN_HEADLESS DISPLAY=":$n" KIT_XVFB_DISPLAY=":$n" "$program" "$@"
