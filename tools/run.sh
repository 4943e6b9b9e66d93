#!/usr/bin/env bash
# Installs what is needed, builds, and starts the tool.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
bash "$root/tools/build.sh"
exec "$build/bin/kit-demo"
