#!/usr/bin/env bash
# Installs what is missing, builds Bakrun with its tests and runs the whole test suite,
# then the ZIP reader's tests once more under AddressSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BAKRUN_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
BAKRUN_BUILD_DIR=$build "$root/scripts/build.sh"
(cd "$build" && ctest --output-on-failure -j"$(nproc)" --timeout 600)
"$root/scripts/asan-zip-corpus.sh" "$build-asan"
