#!/usr/bin/env bash
# Shows Bakrun's main job without a display: a demo schedule over a copy of the sample
# directory, run unattended, then the archive's entries and the track line it wrote.
# It runs from a copy of the program directory, so the real one keeps no trace of it (a
# first start there still asks for the archiver directory).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
work=$build/demo
program=$work/bakrun
rm -rf "$work"
mkdir -p "$work" "$program"
cp -r "$root/demo/sample" "$work/sample"
for file in bakrun bakrun.pif bakrun.hlp winhelp.exe PKZIP.EXE PKUNZIP.EXE dossession drives.cfg; do
  if [ -e "$build/bakrun/$file" ]; then cp -p "$build/bakrun/$file" "$program/"; fi
done

# The archiver is in the program directory; the options: back up subdirectories.
{
  printf '.main\r\n'
  for i in $(seq 0 15); do printf '\r\n'; done
  printf 'C:%s\\\r\n' "$(printf '%s' "$program" | tr '/' '\\')"
  printf '1\r\n\r\n\r\n\r\n'
} > "$program/bakrun.fil"
printf 'C:%s\r\n' "$(printf '%s' "$work/sample" | tr '/' '\\')" > "$work/demo.cfg"

echo "Backing up $work/sample with the schedule $work/demo.cfg ..."
status=0
env -u DISPLAY -u WAYLAND_DISPLAY "$program/bakrun" "$work/demo.cfg" || status=$?
echo "Bakrun ended with exit status $status."
echo
echo "Archive $program/sample.zip:"
unzip -l "$program/sample.zip" || true
echo
echo "Track file $work/sample/bakrun.trk:"
cat "$work/sample/bakrun.trk"
exit "$status"
