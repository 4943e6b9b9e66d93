#!/usr/bin/env bash
# Runs a test program against a private Xvfb display. Without Xvfb the
# program is still run, with no display, and skips its tests.
set -u
program="$1"
shift
if ! command -v Xvfb >/dev/null 2>&1; then
  exec env -u DISPLAY -u WAYLAND_DISPLAY KIT_NO_XVFB=1 "$program" "$@"
fi
# Xvfb picks a free display number itself and writes it to us once it
# listens, so runs side by side never share or race for a display. It does
# not reset when its last client goes (tests start and stop SDL in turn).
numberfile="$(mktemp)"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$numberfile" >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -f "$numberfile"' EXIT
n=""
for _ in $(seq 1 200); do
  n="$(tr -dc '0-9' <"$numberfile")"
  [ -n "$n" ] && break
  kill -0 "$xvfb" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.05
done
[ -n "$n" ] || { echo "Xvfb did not report its display" >&2; exit 1; }
# No session bus: without one, SDL's D-Bus library would fork a launcher from
# the test program, and under ThreadSanitizer such a fork can hang for good.
# An address that cannot exist fails at once instead.
env -u WAYLAND_DISPLAY -u KELVORIN_HEADLESS DISPLAY=":$n" KIT_XVFB_DISPLAY=":$n" \
  DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/kelvorin-test-bus" "$program" "$@"
