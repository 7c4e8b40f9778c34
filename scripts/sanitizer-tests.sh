#!/usr/bin/env bash
# Builds the tests of the code that reads outside input or runs beside other processes
# with clang, AddressSanitizer and UndefinedBehaviorSanitizer, in a build directory of
# their own, and runs them with leak detection on: the ZIP reader (the archives made at
# test time and every archive of the ZIP corpus, odd and broken ones included), the
# archiver (PKZIP.EXE and its library; PKUNZIP.EXE on hostile and restored archives) and
# the DOS session.
#
#   scripts/sanitizer-tests.sh [build-dir]     (default: build-asan in the source tree)
#
# The corpus is found as the tests find it: $BAKRUN_TESTDATA_DIR/zip-corpus, else
# ../shared/testdata/zip-corpus beside the source tree. Exit status: the tests'.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-$source_dir/build-asan}
targets=(components_tests pkzip_tests pkunzip_tests session_tests)

CC=clang CXX=clang++ cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DBAKRUN_SANITIZE=ON -DBAKRUN_WERROR=ON -DBAKRUN_BENCHMARKS=OFF
# The tests run the programs they test (PKZIP.EXE, PKUNZIP.EXE, dossession): all of the
# program directory is built with the sanitizers too.
cmake --build "$build_dir" -j"${BAKRUN_JOBS:-$(nproc)}"

# Any finding ends the run with a non-zero status, undefined behaviour included.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$source_dir/scripts/lsan-suppressions.txt
status=0
for target in "${targets[@]}"; do
  binary=$(find "$build_dir/tests" -type f -name "$target" -perm -u+x | head -n 1)
  [ -n "$binary" ] || { echo "== $target: not built" >&2; status=1; continue; }
  echo "== $target (clang, AddressSanitizer, UndefinedBehaviorSanitizer)"
  QT_QPA_PLATFORM=offscreen "$binary" || status=1
done
exit $status
