#!/usr/bin/env bash
# Times tunevault-cli on a big generated collection against the shell's own
# tools doing the same work, side by side, warm cache, in one run:
#   - `tunevault-cli scan --subdirs` end to end (walk, search, sort, Save List)
#     against `find DIR -iname '*.mp3' -printf '%s %f\n'`;
#   - the walk and listing alone against find, from build/bin/walk_bench;
#   - `tunevault-cli compare` of two lists of 100,000 songs (half shared) end
#     to end (read both, compare, write both sides) against `sort` of each
#     list's lines and `comm -3` of the two.
# The collection: 200 artist folders of 25 album folders (5,200 folders), 20
# MP3 files per album (100,000 songs) plus a cover and a text file per album;
# the friend's collection shares 100 of the artists and has 100 of its own.
# Files are sparse, so the trees cost inodes, not space.
#
# Usage: bench/tree/tree_bench.sh [BUILD_DIR [WORK_PARENT]]
#   BUILD_DIR    default: build    WORK_PARENT  default: $TMPDIR or /tmp
# Environment: RUNS (default 5), the median of which is reported.
set -euo pipefail
build=${1:-build}
parent=${2:-${TMPDIR:-/tmp}}
runs=${RUNS:-5}
cli=$build/bin/tunevault-cli
[ -x "$cli" ] || { echo "tree_bench: no $cli; build first" >&2; exit 1; }
export LC_ALL=C

work=$(mktemp -d "$parent/tunevault-tree-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
own_tree=$work/own friend_tree=$work/friend

# make_artists TREE FIRST LAST: artist folders FIRST..LAST with their albums.
make_artists() { "$(dirname "$0")/make_tree.sh" "$@"; }

now() { date +%s%N; }
# time_ms CMD...: milliseconds one run of CMD takes (its output discarded).
time_ms() {
  local start end
  start=$(now)
  "$@" >/dev/null 2>&1
  end=$(now)
  echo $(( (end - start) / 1000000 ))
}
median() { tr ' ' '\n' <<<"$*" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b == 0) b = 1; printf "%.2f", a / b }'; }

echo "tree_bench: making the collections in $work ..." >&2
make_artists "$own_tree" 1 200
make_artists "$friend_tree" 101 300
echo "tree_bench: $(find "$own_tree" -type d | wc -l) folders, $(find "$own_tree" -iname '*.mp3' | wc -l) MP3 files in the own collection" >&2

find_mp3() { find "$own_tree" -iname '*.mp3' -printf '%s %f\n'; }
scan_own() { "$cli" scan --subdirs --output "$work/own.txt" "$own_tree"; }
"$cli" scan --subdirs --output "$work/own.txt" "$own_tree" 2>/dev/null
"$cli" scan --subdirs --output "$work/friend.txt" "$friend_tree" 2>/dev/null
# The same lines for the shell's tools: every line of each list but its footer.
head -n -7 "$work/own.txt" >"$work/own.lines"
head -n -7 "$work/friend.txt" >"$work/friend.lines"
compare_lists() {
  "$cli" compare "$work/own.txt" "$work/friend.txt" --own-output "$work/own-left.txt" \
    --friend-output "$work/friend-left.txt"
}
sort_comm() {
  sort "$work/own.lines" >"$work/own.sorted"
  sort "$work/friend.lines" >"$work/friend.sorted"
  comm -3 "$work/own.sorted" "$work/friend.sorted"
}

find_mp3 >/dev/null  # warm the cache
t_find=() t_scan=() t_compare=() t_comm=()
for ((i = 0; i < runs; ++i)); do
  t_find+=("$(time_ms find_mp3)")
  t_scan+=("$(time_ms scan_own)")
  t_compare+=("$(time_ms compare_lists)")
  t_comm+=("$(time_ms sort_comm)")
done
m_find=$(median "${t_find[*]}") m_scan=$(median "${t_scan[*]}")
m_compare=$(median "${t_compare[*]}") m_comm=$(median "${t_comm[*]}")

left=$("$cli" compare "$work/own.txt" "$work/friend.txt" 2>&1)
unshared=$(sort_comm | wc -l)
echo
echo "Median of $runs runs, warm cache ($(nproc) CPUs)."
echo "$(wc -l <"$work/own.lines") songs in the own list, $(wc -l <"$work/friend.lines") in the friend's; tunevault-cli: $left; comm -3: $unshared lines"
printf '%-52s %8s ms  %s\n' "find -iname '*.mp3' -printf '%s %f\\n'" "$m_find" "1.00x"
printf '%-52s %8s ms  %sx find\n' "tunevault-cli scan --subdirs (end to end)" "$m_scan" "$(ratio "$m_scan" "$m_find")"
printf '%-52s %8s ms  %s\n' "sort + sort + comm -3 of the two lists' lines" "$m_comm" "1.00x"
printf '%-52s %8s ms  %sx sort+comm\n' "tunevault-cli compare (read, compare, write both)" "$m_compare" \
  "$(ratio "$m_compare" "$m_comm")"

if [ -x "$build/bin/walk_bench" ]; then
  echo
  echo "The walk and listing alone (build/bin/walk_bench, on its own tree of the same size):"
  "$build/bin/walk_bench" "$work" | grep -v '^making'
fi
