#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (ASan and UBSan on) in a build
# directory of their own and runs each for the given time, starting from its seeds in
# fuzz/corpus/<target>/. New inputs go to <build-dir>/corpus/<target>/, a crash to
# <build-dir>/artifacts/<target>/; put a crash's input into fuzz/corpus/<target>/ once it
# is mended, so that it stays found.
#
#   scripts/fuzz.sh [seconds per target] [target...]     (default: 60, every target)
#
# BAKRUN_FUZZ_BUILD_DIR chooses the build directory (default: build-fuzz in the tree).
# Exit status: not 0 when a target found a crash, a leak, a hang or undefined behaviour.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BAKRUN_FUZZ_BUILD_DIR:-$source_dir/build-fuzz}
seconds=${1:-60}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(zip_info list_reader rclone_listing pif batch_words pkzip_command_line central_names
           pkunzip_entry_path pkunzip_command_line pkzip_round_trip pkunzip_extract pkzip_update)
fi

CC=clang CXX=clang++ cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBAKRUN_FUZZ=ON -DBAKRUN_WERROR=ON -DBAKRUN_BENCHMARKS=OFF >/dev/null
cmake --build "$build_dir" --target "${targets[@]/#/fuzz_}" -j"${BAKRUN_JOBS:-6}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for target in "${targets[@]}"; do
  corpus=$build_dir/corpus/$target
  artifacts=$build_dir/artifacts/$target/
  mkdir -p "$corpus" "$artifacts"
  echo "== fuzz_$target for ${seconds}s"
  # The first corpus directory takes new inputs; the seeds stay as committed.
  if ! "$build_dir/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
      -artifact_prefix="$artifacts" "$corpus" "$source_dir/fuzz/corpus/$target" \
      2>"$build_dir/fuzz_$target.log"; then
    echo "fuzz_$target failed; its log: $build_dir/fuzz_$target.log, inputs in $artifacts" >&2
    tail -n 40 "$build_dir/fuzz_$target.log" >&2
    status=1
  else
    grep -E "^stat::number_of_executed_units|^stat::new_units_added" \
      "$build_dir/fuzz_$target.log" | tr '\n' ' '
    echo
  fi
done
exit $status
