#!/usr/bin/env bash
# The cost of the survey that PKUNZIP.EXE (and an update by PKZIP.EXE) makes of an archive's
# central directory before reading it, on an archive of 100,000 small entries: the survey
# alone beside libzip's own opening of the archive (bench/zip_survey_time), and the whole
# of PKUNZIP.EXE -t (hyperfine), beside a baseline PKUNZIP.EXE when one is given.
#
#   bench/pkunzip_survey_100k.sh [build-dir] [baseline PKUNZIP.EXE]
#
# The archive is named to PKUNZIP as a C: path, so drive C: must be the host root.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-$source_dir/build}
baseline=${2:-}
for tool in python3 hyperfine; do
  command -v "$tool" >/dev/null || { echo "pkunzip_survey_100k: $tool is not installed" >&2; exit 2; }
done
cmake --build "$build_dir" --target zip_survey_time pkunzip -j"${BAKRUN_JOBS:-4}" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
archive=$work/entries-100k.zip
python3 - "$archive" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for i in range(100000):
        z.writestr(f"dir{i // 1000:03d}/file{i:06d}.txt", f"entry {i}\n" * 3)
PY
dos="C:$(printf '%s' "$archive" | tr '/' '\\')"

"$build_dir/bench/zip_survey_time" "$archive" 21
commands=(--command-name "PKUNZIP -t" "$build_dir/bakrun/PKUNZIP.EXE -t '$dos'")
if [[ -n $baseline ]]; then
  commands+=(--command-name "baseline PKUNZIP -t" "$baseline -t '$dos'")
fi
hyperfine --shell=none --warmup 2 --runs 15 "${commands[@]}"
