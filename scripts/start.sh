#!/usr/bin/env bash
# Installs what is missing, builds Bakrun and starts it. Without a display it shows the
# main job instead: a demo schedule over a sample directory, run unattended.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BAKRUN_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
BAKRUN_BUILD_DIR=$build "$root/scripts/build.sh"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$build/bakrun/bakrun"
fi
exec "$root/scripts/demo.sh" "$build"
