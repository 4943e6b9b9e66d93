#!/usr/bin/env bash
# Runs the desktop figures (desktop_bench) on a private Xvfb display, the way
# the desktop tests get theirs. Arguments go to desktop_bench (--quick, --check).
set -u
here="$(cd "$(dirname "$0")" && pwd)"
build="${BUILD_DIR:-$here/../build}"
exec bash "$here/../tests/kit/run_under_xvfb.sh" "$build/bench/desktop_bench" "$@"
