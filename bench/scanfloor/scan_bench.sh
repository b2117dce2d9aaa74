#!/usr/bin/env bash
# Times a whole `tunevault-cli scan --subdirs --output FILE` of a generated
# collection of 1,000,000 songs (bench/tree/make_tree.sh) against its floor,
# build/bin/scan_floor, which only walks the same tree and fstatat()s every
# MP3 on every core (and, for reference, on 8 threads), in one run, warm
# cache; the goal is at most 2x the floor on every core. Then every export
# (--format tsv, csv, json, m3u) of the same scan, with its peak memory
# (/usr/bin/time -v) against the bytes it writes; the goal is at most 2.5x.
#
# Usage: bench/scanfloor/scan_bench.sh [BUILD_DIR [TREE]]
#   BUILD_DIR  default: build
#   TREE       an existing tree made by make_tree.sh 1 2000; default: one is
#              made in $TMPDIR (1.1 million inodes, about a minute) and
#              removed at the end
# Environment: RUNS (default 5), the median of which is reported.
set -euo pipefail
build=${1:-build}
tree=${2:-}
runs=${RUNS:-5}
cli=$build/bin/tunevault-cli floor=$build/bin/scan_floor
[ -x "$cli" ] && [ -x "$floor" ] || { echo "scan_bench: build $cli and $floor first" >&2; exit 1; }
. "$(dirname "$0")/../benchtools.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/tunevault-scan-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
if [ -z "$tree" ]; then
  tree=$work/tree
  echo "scan_bench: making 1,000,000 songs in $tree ..." >&2
  "$(dirname "$0")/../tree/make_tree.sh" "$tree" 1 2000
fi

scan() { "$cli" scan --subdirs --output "$work/list.txt" "$tree"; }
floor_all() { "$floor" "$tree"; }
floor_8() { "$floor" "$tree" 8; }
scan >/dev/null 2>&1  # warms the cache
declare -A times
for name in scan floor_all floor_8; do
  t=()
  for ((i = 0; i < runs; ++i)); do t+=("$(time_ms "$name")"); done
  times[$name]=$(median "${t[@]}")
done
echo "scan --subdirs --output: ${times[scan]} ms; floor on every core: ${times[floor_all]} ms" \
  "(scan/floor $(ratio "${times[scan]}" "${times[floor_all]}")); floor on 8 threads: ${times[floor_8]} ms" \
  "(scan/floor $(ratio "${times[scan]}" "${times[floor_8]}"))"

for format in tsv csv json m3u; do
  out=$work/out.$format
  /usr/bin/time -v "$cli" scan --subdirs --format "$format" --output "$out" "$tree" 2>"$work/time.txt" >/dev/null
  peak_kb=$(awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' "$work/time.txt")
  bytes=$(stat -c %s "$out")
  wall=$(awk '/Elapsed \(wall clock\)/ { print $NF }' "$work/time.txt")
  echo "--format $format: $((bytes / 1048576)) MB written, peak $((peak_kb / 1024)) MB" \
    "(peak/written $(ratio "$((peak_kb * 1024))" "$bytes")), $wall"
done
