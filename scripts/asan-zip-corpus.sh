#!/usr/bin/env bash
# Builds the ZIP information tests with AddressSanitizer and UndefinedBehaviorSanitizer in
# a build directory of their own and runs them: the archives made at test time and every
# archive of the ZIP corpus (odd and broken ones included), with leak detection on.
#
#   scripts/asan-zip-corpus.sh [build-dir]     (default: build-asan in the source tree)
#
# The corpus is found as the tests find it: $BAKRUN_TESTDATA_DIR/zip-corpus, else
# ../shared/testdata/zip-corpus beside the source tree. Exit status: the tests'.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-$source_dir/build-asan}

cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBAKRUN_SANITIZE=ON -DBAKRUN_BENCHMARKS=OFF
cmake --build "$build_dir" --target components_tests -j8

# Any finding ends the run with a non-zero status, undefined behaviour included.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$build_dir/tests/components/components_tests"
