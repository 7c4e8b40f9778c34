#!/usr/bin/env bash
# PKUNZIP.EXE against Info-ZIP unzip on the benchmark tree (bench/pkzip_make_tree.py:
# 2,000 files, about 200 MB), archived once by PKZIP.EXE -pr: a whole restore (-d into an
# empty directory) and a test of every entry (-t). Reports the median wall time and the
# highest peak RSS of the runs (/usr/bin/time -v).
#
#   bench/pkunzip_vs_unzip.sh [path/to/program/directory] [runs]
#
# The tree lies under a temporary directory and is named to the programs as a C: path,
# so drive C: must be the host root (no drives.cfg beside them mapping it elsewhere).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
prog=$(realpath "${1:-$here/../build/bakrun}")
runs=${2:-3}
for tool in unzip python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/pkunzip-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
python3 "$here/pkzip_make_tree.py" "$work/tree"
dos() { printf 'C:%s' "$(printf '%s' "$1" | tr '/' '\\')"; }
"$prog/PKZIP.EXE" -pr "$(dos "$work/pk.zip")" "$(dos "$work/tree")\\*.*" >/dev/null

source "$here/measure.sh"

cd "$work"
read -r unzip_wall unzip_rss < <(measure 'rm -rf out' unzip -q -d out pk.zip)
read -r pk_wall pk_rss < <(measure 'rm -rf out' "$prog/PKUNZIP.EXE" -d "$(dos "$work/pk.zip")" "$(dos "$work/out")\\")
diff -r tree out >/dev/null || { echo "PKUNZIP's restore differs from the tree" >&2; exit 1; }
read -r unzipt_wall unzipt_rss < <(measure ':' unzip -tq pk.zip)
read -r pkt_wall pkt_rss < <(measure ':' "$prog/PKUNZIP.EXE" -t "$(dos "$work/pk.zip")")

echo "entries: $(unzip -Z1 pk.zip | wc -l); runs per figure: $runs (median wall, highest RSS)"
printf '%-28s %9s %12s\n' "" "wall s" "peak RSS MB"
row() { printf '%-28s %9.3f %12.1f\n' "$1" "$2" "$(awk -v k="$3" 'BEGIN {print k / 1024}')"; }
row "unzip -q -d (restore)" "$unzip_wall" "$unzip_rss"
row "PKUNZIP -d (restore)" "$pk_wall" "$pk_rss"
row "unzip -tq (test)" "$unzipt_wall" "$unzipt_rss"
row "PKUNZIP -t (test)" "$pkt_wall" "$pkt_rss"
