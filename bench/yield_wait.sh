#!/usr/bin/env bash
# Measures what a 10-second wait for a started program costs the waiting process, once
# through the host's own counter and once with /usr/bin/time -v around the whole run.
set -euo pipefail
build=${1:-$(cd "$(dirname "$0")/.." && pwd)/build}
seconds=${2:-10}
cmake --build "$build" --target yield_wait -j"$(nproc)" >/dev/null
/usr/bin/time -v "$build/bench/yield_wait" "$seconds" 2> >(grep -E "User time|System time|Elapsed|Maximum resident" >&2)
