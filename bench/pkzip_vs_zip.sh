#!/usr/bin/env bash
# PKZIP.EXE against Info-ZIP zip on one generated tree: 2,000 files, about 200 MB of text,
# random bytes and zeros in nested directories, a few of them larger than the whole-file
# limit so that the chunked path is measured too. Reports wall time and peak RSS
# (/usr/bin/time -v, median of the runs), archive sizes, and the second PKZIP run over
# the unchanged tree; with all processors and pinned to two (taskset -c 0,1).
#
#   bench/pkzip_vs_zip.sh [path/to/PKZIP.EXE] [runs]
#
# The tree lies under a temporary directory and is named to PKZIP as a C: path, so
# drive C: must be the host root (no drives.cfg beside PKZIP.EXE mapping it elsewhere).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
pkzip=${1:-$here/../build/bakrun/PKZIP.EXE}
runs=${2:-3}
pkzip=$(realpath "$pkzip")
for tool in zip unzip python3 /usr/bin/time taskset; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/pkzip-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
tree=$work/tree

python3 "$here/pkzip_make_tree.py" "$tree"

dos_tree="C:$(echo "$tree" | tr / '\\')"
cat "$(find "$tree" -type f)" >/dev/null 2>&1 || find "$tree" -type f -exec cat {} + >/dev/null

source "$here/measure.sh"

cd "$work"
fresh_zip='rm -f zip.zip'
fresh_pk='rm -f pk.zip'
fresh_pkx='rm -f pkx.zip'
keep=':'

read -r zip_wall zip_rss < <(measure "$fresh_zip" zip -r -q zip.zip tree)
read -r pk_wall pk_rss < <(measure "$fresh_pk" "$pkzip" -pr "$work/pk.zip" "$dos_tree\\*.*")
read -r pk2_wall pk2_rss < <(measure "$keep" "$pkzip" -pr "$work/pk.zip" "$dos_tree\\*.*")
unzip -tqq pk.zip || { echo "unzip -t failed on PKZIP's archive" >&2; exit 1; }
zip_size=$(stat -c %s zip.zip)
pk_size=$(stat -c %s pk.zip)
entries=$(unzip -Z1 pk.zip | wc -l)

read -r zip2c_wall zip2c_rss < <(measure "$fresh_zip" taskset -c 0,1 zip -r -q zip.zip tree)
read -r pk2c_wall pk2c_rss < <(measure "$fresh_pk" taskset -c 0,1 "$pkzip" -pr "$work/pk.zip" "$dos_tree\\*.*")
read -r pk2c2_wall pk2c2_rss < <(measure "$keep" taskset -c 0,1 "$pkzip" -pr "$work/pk.zip" "$dos_tree\\*.*")
read -r pkx2c_wall pkx2c_rss < <(measure "$fresh_pkx" taskset -c 0,1 "$pkzip" -ex -pr "$work/pkx.zip" "$dos_tree\\*.*")
unzip -tqq pkx.zip || { echo "unzip -t failed on PKZIP -ex's archive" >&2; exit 1; }
pkx_size=$(stat -c %s pkx.zip)

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.3f", a / b}'; }
echo "processors: $(nproc); runs per figure: $runs (median wall, highest RSS); PKZIP stored $entries entries"
printf '%-34s %9s %10s\n' "" "wall s" "peak RSS MB"
row() { printf '%-34s %9.3f %10.1f\n' "$1" "$2" "$(awk -v k="$3" 'BEGIN {print k / 1024}')"; }
row "zip -r -q (all processors)" "$zip_wall" "$zip_rss"
row "PKZIP -pr (all processors)" "$pk_wall" "$pk_rss"
row "PKZIP -pr again, unchanged" "$pk2_wall" "$pk2_rss"
row "zip -r -q (taskset -c 0,1)" "$zip2c_wall" "$zip2c_rss"
row "PKZIP -pr (taskset -c 0,1)" "$pk2c_wall" "$pk2c_rss"
row "PKZIP -pr again (taskset -c 0,1)" "$pk2c2_wall" "$pk2c2_rss"
row "PKZIP -ex -pr (taskset -c 0,1)" "$pkx2c_wall" "$pkx2c_rss"
echo "archive bytes: zip $zip_size, PKZIP $pk_size (PKZIP/zip $(ratio "$pk_size" "$zip_size"), target <= 0.98)"
echo "archive bytes with -ex: PKZIP $pkx_size (PKZIP/zip $(ratio "$pkx_size" "$zip_size")), wall $(ratio "$pkx2c_wall" "$zip2c_wall") of zip's on two processors"
echo "wall PKZIP/zip: all processors $(ratio "$pk_wall" "$zip_wall"), two processors $(ratio "$pk2c_wall" "$zip2c_wall") (target <= 0.6)"
echo "first run / unchanged run: all processors $(ratio "$pk_wall" "$pk2_wall"), two processors $(ratio "$pk2c_wall" "$pk2c2_wall") (target >= 5)"
echo "peak RSS of PKZIP: $(printf '%s\n' "$pk_rss" "$pk2c_rss" "$pkx2c_rss" | sort -n | tail -1 | awk '{printf "%.1f", $1 / 1024}') MB (target < 128)"
