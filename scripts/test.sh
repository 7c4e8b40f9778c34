#!/usr/bin/env bash
# Installs what is missing, builds Bakrun with its tests and runs the whole test suite,
# then the ZIP reader's tests once more under AddressSanitizer, then every fuzz target for a
# few seconds on its seeds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BAKRUN_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
BAKRUN_BUILD_DIR=$build "$root/scripts/build.sh"
(cd "$build" && ctest --output-on-failure -j"$(nproc)" --timeout 600)
"$root/scripts/asan-zip-corpus.sh" "$build-asan"
# A crash input once committed to fuzz/corpus/ fails here until it is mended.
fuzz_build=$build-fuzz
BAKRUN_FUZZ_BUILD_DIR=$fuzz_build "$root/scripts/fuzz.sh" "${BAKRUN_FUZZ_SECONDS:-3}"
