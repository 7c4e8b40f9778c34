#!/usr/bin/env bash
# Configures and builds Bakrun with warnings as errors (our own build; a distribution
# leaves BAKRUN_WERROR off); the program directory is <build dir>/bakrun.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BAKRUN_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBAKRUN_WERROR=ON "$@"
cmake --build "$build" -j"${BAKRUN_JOBS:-$(nproc)}"
