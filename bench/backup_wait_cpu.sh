#!/usr/bin/env bash
# Bakrun's own processor time while a backup job waits on a 10-second DOS session: an
# unattended run whose archiver takes 10 seconds; the CPU time of the bakrun process is
# read from /proc when the archiver starts and again when it has ended.
set -euo pipefail
build=${1:-$(cd "$(dirname "$0")/.." && pwd)/build}
seconds=${2:-10}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$build/bakrun" "$work/prog"
rm -f "$work/prog"/{bakrun.fil,sch.cfg,bakrun.cat,*.zip}
mkdir -p "$work/slow" "$work/data"
echo data > "$work/data/file.txt"
printf '#!/bin/sh\nsleep %s\n' "$seconds" > "$work/slow/PKZIP.EXE"
chmod +x "$work/slow/PKZIP.EXE"
dos() { printf 'C:%s' "$(printf '%s' "$1" | tr '/' '\\')"; }
{
  printf '.main\r\n'
  for i in $(seq 0 15); do printf '\r\n'; done
  printf '%s\\\r\n\r\n\r\n\r\n\r\n' "$(dos "$work/slow")"
} > "$work/prog/bakrun.fil"
printf '%s\r\n' "$(dos "$work/data")" > "$work/weekly.cfg"

ticks=$(getconf CLK_TCK)
cpu() { awk -v t="$ticks" '{ printf "%.3f", ($14 + $15) / t }' "/proc/$1/stat"; }
env -u DISPLAY -u WAYLAND_DISPLAY "$work/prog/bakrun" "$work/weekly.cfg" 2>/dev/null &
pid=$!
until pgrep -f "$work/slow/PKZIP.EXE" >/dev/null; do sleep 0.05; done
start=$(cpu "$pid"); t0=$(date +%s.%N)
while pgrep -f "$work/slow/PKZIP.EXE" >/dev/null; do sleep 0.1; done
end=$(cpu "$pid"); t1=$(date +%s.%N)
wait "$pid" || true
awk -v a="$start" -v b="$end" -v t0="$t0" -v t1="$t1" \
  'BEGIN { printf "bakrun waited %.1f s on the session; its CPU time meanwhile: %.3f s\n", t1 - t0, b - a }'
