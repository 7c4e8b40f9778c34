#!/usr/bin/env bash
# Builds Bakrun and saves pictures of its windows into build/screenshots (offscreen).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BAKRUN_BUILD_DIR:-$root/build}
cmake --build "$build" --target bakrun_screenshots -j"${BAKRUN_JOBS:-$(nproc)}"
mkdir -p "$build/screenshots"
QT_QPA_PLATFORM=offscreen "$build/tests/app_gui/bakrun_screenshots" "$build/screenshots"
