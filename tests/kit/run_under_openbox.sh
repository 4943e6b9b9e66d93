#!/usr/bin/env bash
# Runs a test program against a private Xvfb display of the size given
# (WIDTHxHEIGHT) with openbox managing its windows, as a user's desktop
# would. Without Xvfb or openbox the program still runs, without a display
# or a window manager, and skips its tests saying which is missing.
# Xvfb and openbox end with this script: at its exit, on a signal, and (by
# the parent-death signal) even when it is killed outright on a timeout.
set -u
program="$1"
size="$2"
shift 2
if ! command -v Xvfb >/dev/null 2>&1; then
  exec env -u DISPLAY -u WAYLAND_DISPLAY KIT_NO_WM="Xvfb is not installed" "$program" "$@"
fi
if ! command -v openbox >/dev/null 2>&1; then
  exec env -u DISPLAY -u WAYLAND_DISPLAY KIT_NO_WM="openbox is not installed (bash tools/setup.sh installs it)" \
    "$program" "$@"
fi
pids=()
numberfile="$(mktemp)"
home="$(mktemp -d)"
finish() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$numberfile" "$home"
}
trap finish EXIT
trap 'exit 1' INT TERM HUP
setpriv --pdeathsig KILL Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$numberfile" \
  >/dev/null 2>&1 &
pids+=($!)
n=""
for _ in $(seq 1 200); do
  n="$(tr -dc '0-9' <"$numberfile")"
  [ -n "$n" ] && break
  kill -0 "${pids[0]}" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.05
done
[ -n "$n" ] || { echo "Xvfb did not report its display" >&2; exit 1; }
# openbox with its default configuration, no session manager, no user files.
HOME="$home" XDG_CONFIG_HOME="$home" DISPLAY=":$n" setpriv --pdeathsig KILL openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
# The program waits for openbox to announce itself; no session bus (see run_under_xvfb.sh).
setpriv --pdeathsig KILL env -u WAYLAND_DISPLAY -u KELVORIN_HEADLESS DISPLAY=":$n" KIT_WM_DISPLAY=":$n" \
  DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/kelvorin-test-bus" "$program" "$@"
