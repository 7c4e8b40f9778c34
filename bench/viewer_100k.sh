#!/usr/bin/env bash
# The viewer listing an archive of 100,000 entries as a user sees it (bench/viewer_list on
# Qt's offscreen platform): from its timer to the full list on the screen, the longest
# the window left events unanswered meanwhile, and its memory before, while shown and
# after closing. Median of five runs; the targets are printed as met or NOT met.
#
#   bench/viewer_100k.sh [build-dir]     (default: build)
#
# Exit status 0 when every target is met, 1 otherwise, 2 when something is missing.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-$source_dir/build}
runs=5
command -v python3 >/dev/null || { echo "viewer_100k: needs python3" >&2; exit 2; }
cmake --build "$build_dir" --target viewer_list -j6 >/dev/null || exit 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
archive=$work/entries-100k.zip
python3 - "$archive" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_STORED) as z:
    for i in range(100000):
        info = zipfile.ZipInfo(f"dir{i // 1000:03d}/file{i:06d}.txt", (2024, 5, 6, 7, 8, 10))
        z.writestr(info, f"entry {i}\n")
PY
for ((i = 0; i < runs; i++)); do
  QT_QPA_PLATFORM=offscreen "$build_dir/bench/viewer_list" "$archive" 2>/dev/null
done >"$work/runs.txt"
python3 - "$work/runs.txt" <<'PY'
import statistics, sys
runs = [dict(zip(line.split()[::2], map(float, line.split()[1::2]))) for line in open(sys.argv[1])]
median = {k: statistics.median(r[k] for r in runs) for k in runs[0]}
print(f"{len(runs)} runs, median: " + ", ".join(f"{k} {v:g}" for k, v in median.items()))
checks = [
    ("every entry listed", median["entries"] == 100000, f"{median['entries']:.0f}"),
    ("listed within 0.3 s of the timer", median["listed_s"] <= 0.3, f"{median['listed_s']:.3f} s"),
    ("window never unanswered longer than 0.3 s", median["longest_unanswered_s"] <= 0.3,
     f"{median['longest_unanswered_s']:.3f} s"),
    ("memory given back on closing (within 10 MB of before)",
     median["rss_closed_mb"] <= median["rss_before_mb"] + 10,
     f"{median['rss_before_mb']:.1f} MB before, {median['rss_listed_mb']:.1f} MB shown, "
     f"{median['rss_closed_mb']:.1f} MB closed"),
]
for text, met, value in checks:
    print(f"{'met    ' if met else 'NOT met'}  {text}: {value}")
sys.exit(0 if all(m for _, m, _ in checks) else 1)
PY
