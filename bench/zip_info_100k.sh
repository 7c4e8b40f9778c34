#!/usr/bin/env bash
# Opening an archive of 100,000 small entries and reading every entry name through the
# ZIP information component (bench/zip_info_list), against `unzip -Z1` on the same archive
# writing to /dev/null, in one hyperfine run. The component must not be the slower one.
#
#   bench/zip_info_100k.sh [build-dir]     (default: build)
#
# A third command shows the listing with TZ unset and left so (zip_info_list --tz-as-found):
# glibc then re-reads the zone for each of libzip's per-entry mktime() calls.
#
# Exit status 0 when zip_info_list's mean time is at most unzip's, 1 when it is slower,
# 2 when something needed is missing.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-$source_dir/build}
entries=100000

for tool in python3 unzip hyperfine; do
  command -v "$tool" >/dev/null || { echo "zip_info_100k: $tool is not installed" >&2; exit 2; }
done
[[ -f $build_dir/CMakeCache.txt ]] || {
  echo "zip_info_100k: $build_dir is no configured build directory" >&2; exit 2; }
lister=$build_dir/bench/zip_info_list
if ! cmake --build "$build_dir" --target zip_info_list -j8 >"$build_dir/zip_info_list-build.log" 2>&1; then
  [[ -x $lister ]] || { cat "$build_dir/zip_info_list-build.log" >&2; exit 2; }
  echo "zip_info_100k: building zip_info_list failed (see $build_dir/zip_info_list-build.log);" \
    "timing the existing $lister" >&2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
archive=$work/entries-100k.zip

python3 - "$archive" "$entries" <<'PY'
import sys, zipfile
path, count = sys.argv[1], int(sys.argv[2])
with zipfile.ZipFile(path, "w", zipfile.ZIP_STORED) as z:
    for i in range(count):
        info = zipfile.ZipInfo(f"dir{i // 1000:03d}/file{i:06d}.txt", (2024, 5, 6, 7, 8, 10))
        z.writestr(info, f"entry {i}\n")
PY
echo "archive: $entries entries, $(stat -c %s "$archive") bytes"

# Both list the same names before either is timed.
if ! cmp -s <("$lister" --names "$archive") <(unzip -Z1 "$archive"); then
  echo "zip_info_100k: zip_info_list and unzip -Z1 list different names" >&2
  exit 1
fi

hyperfine --shell=none --warmup 3 --runs 30 --export-json "$work/times.json" \
  --command-name "zip_info_list (ZipInfo, every ItemFileName)" "$lister $archive" \
  --command-name "unzip -Z1 > /dev/null" "unzip -Z1 $archive" \
  --command-name "zip_info_list --tz-as-found (TZ unset: glibc stats /etc/localtime per entry)" \
  "env -u TZ $lister --tz-as-found $archive"

python3 - "$work/times.json" <<'PY'
import json, sys
ours, unzip, _ = json.load(open(sys.argv[1]))["results"]
ratio = ours["mean"] / unzip["mean"]
print(f"zip_info_list {ours['mean'] * 1e3:.1f} ms +- {ours['stddev'] * 1e3:.1f}, "
      f"unzip -Z1 {unzip['mean'] * 1e3:.1f} ms +- {unzip['stddev'] * 1e3:.1f}: "
      f"ratio {ratio:.2f}")
sys.exit(0 if ratio <= 1.0 else 1)
PY
