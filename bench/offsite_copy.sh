#!/usr/bin/env bash
# The off-site copy of the generated tree's archive (pkzip_make_tree.py, archived by
# PKZIP.EXE -pr) over a loopback SFTP server (rclone serve sftp on 127.0.0.1), against
# `rclone copyto` of the same file alone: hyperfine, wall time. Bakrun's copy sends the
# archive under its partial name, checks size and md5 there against the local file,
# and renames it; copyto alone writes in place and checks what rclone checks itself.
#
#   bench/offsite_copy.sh [build-dir] [runs]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build}")
runs=${2:-5}
for tool in rclone hyperfine python3; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/offsite-bench.XXXXXX")
server=
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

python3 "$here/pkzip_make_tree.py" "$work/tree"
"$build/bakrun/PKZIP.EXE" -pr "$work/tree.zip" "C:$(echo "$work/tree" | tr / '\\')\\*.*" >/dev/null
size=$(stat -c %s "$work/tree.zip")

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
password=$(head -c 18 /dev/urandom | base64)
mkdir -p "$work/served" "$work/cache"
RCLONE_USER=bench RCLONE_PASS=$password XDG_CACHE_HOME=$work/cache RCLONE_CONFIG=$work/none.conf \
  rclone serve sftp "$work/served" --addr "127.0.0.1:$port" 2>"$work/server.log" &
server=$!
for _ in $(seq 100); do
  python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 1)" 2>/dev/null && break
  sleep 0.1
done
obscured=$(printf '%s\n' "$password" | rclone obscure -)
printf '[bench]\ntype = sftp\nhost = 127.0.0.1\nport = %s\nuser = bench\npass = %s\n' \
  "$port" "$obscured" >"$work/rclone.conf"

echo "archive: $size bytes"
"$build/bench/offsite_send" bench:offsite "$work/tree.zip" "$work/rclone.conf"
cmp "$work/tree.zip" "$work/served/offsite/tree.zip"
hyperfine --warmup 1 --runs "$runs" \
  -n "Bakrun off-site copy" \
  "'$build/bench/offsite_send' bench:offsite '$work/tree.zip' '$work/rclone.conf'" \
  -n "rclone copyto alone" \
  "rclone --config '$work/rclone.conf' --ignore-times copyto '$work/tree.zip' bench:plain/tree.zip"
