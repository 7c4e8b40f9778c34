#!/usr/bin/env bash
# Installs what is missing, builds Bakrun with its tests (GCC, warnings as errors) and
# runs the whole test suite, checks the formatting and clang-tidy's checks, then builds
# with clang and runs the ZIP reader's, the archiver's (PKZIP.EXE's and PKUNZIP.EXE's) and
# the DOS session's tests under AddressSanitizer and UndefinedBehaviorSanitizer, then
# every fuzz target for a few seconds on its seeds and the Qt binding's tests under
# clang's sanitizers.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BAKRUN_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
BAKRUN_BUILD_DIR=$build "$root/scripts/build.sh"
(cd "$build" && ctest --output-on-failure -j"${BAKRUN_JOBS:-$(nproc)}" --timeout 600)
cmake --build "$build" --target format
# clang-tidy on every file that changed since its last clean check; a warning fails.
"$root/scripts/tidy.py" "$build"
"$root/scripts/sanitizer-tests.sh" "$build-asan"
# A crash input once committed to fuzz/corpus/ fails here until it is mended.
fuzz_build=$build-fuzz
BAKRUN_FUZZ_BUILD_DIR=$fuzz_build "$root/scripts/fuzz.sh" "${BAKRUN_FUZZ_SECONDS:-3}"
# Clang's UBSan sees a bad downcast that GCC's does not: the Qt binding casts controls.
cmake --build "$fuzz_build" --target forms_gui_tests -j"${BAKRUN_JOBS:-$(nproc)}"
QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 "$fuzz_build/tests/forms/forms_gui_tests"
