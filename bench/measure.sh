# Sourced by the benchmark scripts. Expects `work` (a scratch directory) and `runs`.
#
# measure PREPARE COMMAND...: runs COMMAND `runs` times, each after `eval PREPARE`, under
# /usr/bin/time -v; prints "median_wall_seconds max_rss_kb". A failed run ends the script.
measure() {
  local prepare=$1; shift
  local walls=() rss=0
  for ((i = 0; i < runs; i++)); do
    eval "$prepare"
    /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null 2>"$work/stderr.txt" ||
      { echo "failed: $* (see below)" >&2; cat "$work/stderr.txt" "$work/time.txt" >&2; exit 1; }
    local wall kb
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, p, ":"); s = 0; for (k = 1; k <= n; k++) s = s * 60 + p[k]; print s}' "$work/time.txt")
    kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
    walls+=("$wall")
    ((kb > rss)) && rss=$kb
  done
  printf '%s\n' "${walls[@]}" | sort -g | awk -v rss="$rss" '{a[NR] = $1} END {print a[int((NR + 1) / 2)], rss}'
}
