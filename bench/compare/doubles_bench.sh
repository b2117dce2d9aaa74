#!/usr/bin/env bash
# Peak memory of `doubles` against a compare of the same input, side by side
# in one run (/usr/bin/time -v, maximum resident set size): one list of
# ENTRIES songs given COPIES times, every song of it then held COPIES times.
#   - `tunevault-cli doubles LIST x COPIES` (exact and --loose), its records
#     to a file;
#   - `tunevault-cli compare LIST LIST --own LIST x (COPIES - 2)` (exact and
#     --loose), the own side written to a file: the same lists read, the
#     same entries keyed.
# The list is in the form Save List writes, of entries shaped like a
# collection (artists of a few words, songs of a few words and a number).
#
# Usage: bench/compare/doubles_bench.sh [BUILD_DIR [ENTRIES [COPIES]]]
#   BUILD_DIR  default: build    ENTRIES  default: 100000    COPIES  default: 100
set -euo pipefail
build=${1:-build}
entries=${2:-100000}
copies=${3:-100}
cli=$build/bin/tunevault-cli
export LC_ALL=C
. "$(dirname "$0")/../benchtools.sh"
need_built doubles_bench "$cli" /usr/bin/time

work=$(mktemp -d "${TMPDIR:-/tmp}/tunevault-doubles-bench.XXXXXX")
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT

awk -v entries="$entries" 'BEGIN {
  srand(7)
  split("love night heart day time world home light dream fire", words, " ")
  for (i = 0; i < entries; ++i) {
    song = words[1 + int(rand() * 10)] " " words[1 + int(rand() * 10)] " " i
    printf "Artist %d - %s\r\n", int(rand() * 5000), song
  }
}' >"$work/plain.txt"
printf 'Nobody - Nothing\r\n' >"$work/none.txt"
"$cli" compare "$work/plain.txt" "$work/none.txt" --own-output "$work/list.txt" 2>/dev/null

# peak_mb CMD...: the peak resident memory of one run of CMD, in MB.
peak_mb() {
  /usr/bin/time -v "$@" >/dev/null 2>"$work/time.txt" || { cat "$work/time.txt" >&2; exit 1; }
  awk -F: '/Maximum resident set size/ { printf "%d", $2 / 1024 }' "$work/time.txt"
}

lists=()
for ((i = 0; i < copies; ++i)); do lists+=("$work/list.txt"); done
own=()
for ((i = 2; i < copies; ++i)); do own+=(--own "$work/list.txt"); done

echo "doubles_bench: $entries songs x $copies lists ($(du -m "$work/list.txt" | cut -f1) MB each)"
for loose in "" --loose; do
  doubles=$(peak_mb "$cli" doubles $loose "${lists[@]}")
  compare=$(peak_mb "$cli" compare $loose "$work/list.txt" "$work/list.txt" "${own[@]}" --own-output "$work/left.txt")
  printf '  %-8s doubles %5d MB   compare %5d MB   doubles/compare %s\n' "${loose:---exact}" "$doubles" "$compare" \
    "$(ratio "$doubles" "$compare")"
done
