#!/usr/bin/env bash
# Times tunevault-cli on a big generated collection against the shell's own
# tools doing the same work, side by side, warm cache, in one run:
#   - `tunevault-cli scan --subdirs --output FILE` end to end (walk, search,
#     sort, Save List) against `find DIR -iname '*.mp3' -printf '%s %f\n'`
#     and `fdfind -u -e mp3 -S +0b . DIR`, on the collection of 100,000 songs
#     and on one of 1,000,000 (2,000 artists), with the cost from the one to
#     the other, the share of the scan's parts (build/bin/walk_bench phases),
#     and the scan's peak memory against the size of the list it writes, to a
#     file and to standard output;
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
# Environment: RUNS (default 5), the median of which is reported; MILLION=0
# leaves out the collection of 1,000,000 songs (1.1 million inodes, about a
# minute to make).
set -euo pipefail
build=${1:-build}
parent=${2:-${TMPDIR:-/tmp}}
runs=${RUNS:-5}
million=${MILLION:-1}
cli=$build/bin/tunevault-cli
export LC_ALL=C
. "$(dirname "$0")/../benchtools.sh"
need_built tree_bench "$cli"

work=$(mktemp -d "$parent/tunevault-tree-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
own_tree=$work/own friend_tree=$work/friend big_tree=$work/big

# make_artists TREE FIRST LAST: artist folders FIRST..LAST with their albums.
make_artists() { "$(dirname "$0")/make_tree.sh" "$@"; }

echo "tree_bench: making the collections in $work ..." >&2
make_artists "$own_tree" 1 200
make_artists "$friend_tree" 101 300
echo "tree_bench: $(find "$own_tree" -type d | wc -l) folders, $(find "$own_tree" -iname '*.mp3' | wc -l) MP3 files in the own collection" >&2

find_mp3() { find "${1:-$own_tree}" -iname '*.mp3' -printf '%s %f\n'; }
fd_mp3() { fdfind -u -e mp3 -S +0b . "${1:-$own_tree}"; }
scan_own() { "$cli" scan --subdirs --output "$work/own.txt" "${1:-$own_tree}"; }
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
t_find=() t_fd=() t_scan=() t_compare=() t_comm=()
for ((i = 0; i < runs; ++i)); do
  t_find+=("$(time_ms find_mp3)")
  t_fd+=("$(time_ms fd_mp3)")
  t_scan+=("$(time_ms scan_own)")
  t_compare+=("$(time_ms compare_lists)")
  t_comm+=("$(time_ms sort_comm)")
done
m_find=$(median "${t_find[*]}") m_fd=$(median "${t_fd[*]}") m_scan=$(median "${t_scan[*]}")
m_compare=$(median "${t_compare[*]}") m_comm=$(median "${t_comm[*]}")

# peak_kb CMD...: the peak resident memory of one run of CMD, in kB.
peak_kb() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }
# memory_line TREE: the scan's peak memory to a file and to standard output,
# against the size of the list.
memory_line() {
  local tree=$1 list_bytes file_kb out_kb
  file_kb=$(peak_kb "$cli" scan --subdirs --output "$work/mem.txt" "$tree")
  out_kb=$(/usr/bin/time -f %M "$cli" scan --subdirs "$tree" 2>&1 >"$work/mem-out.txt" | tail -n 1)
  list_bytes=$(wc -c <"$work/mem.txt")
  cmp -s "$work/mem.txt" "$work/mem-out.txt" || echo "tree_bench: the list on standard output differs" >&2
  printf '  peak memory: %s MB to a file (%sx the list), %s MB to standard output (%sx); the list: %s MB\n' \
    "$(ratio "$file_kb" 1024)" "$(ratio "$((file_kb * 1024))" "$list_bytes")" "$(ratio "$out_kb" 1024)" \
    "$(ratio "$((out_kb * 1024))" "$list_bytes")" "$(ratio "$list_bytes" 1048576)"
  rm -f "$work/mem.txt" "$work/mem-out.txt"
}

left=$("$cli" compare "$work/own.txt" "$work/friend.txt" 2>&1)
unshared=$(sort_comm | wc -l)
echo
echo "Median of $runs runs, warm cache ($(nproc) CPUs)."
echo "$(wc -l <"$work/own.lines") songs in the own list, $(wc -l <"$work/friend.lines") in the friend's; tunevault-cli: $left; comm -3: $unshared lines"
printf '%-52s %8s ms  %s\n' "find -iname '*.mp3' -printf '%s %f\\n'" "$m_find" "1.00x"
printf '%-52s %8s ms  %sx find\n' "fdfind -u -e mp3 -S +0b" "$m_fd" "$(ratio "$m_fd" "$m_find")"
printf '%-52s %8s ms  %sx find  %sx fd\n' "tunevault-cli scan --subdirs --output (end to end)" "$m_scan" \
  "$(ratio "$m_scan" "$m_find")" "$(ratio "$m_scan" "$m_fd")"
memory_line "$own_tree"
printf '%-52s %8s ms  %s\n' "sort + sort + comm -3 of the two lists' lines" "$m_comm" "1.00x"
printf '%-52s %8s ms  %sx sort+comm\n' "tunevault-cli compare (read, compare, write both)" "$m_compare" \
  "$(ratio "$m_compare" "$m_comm")"

if [ "$million" != 0 ]; then
  rm -rf "$friend_tree"  # only the big one from here on
  echo "tree_bench: making the collection of 1,000,000 songs ..." >&2
  make_artists "$big_tree" 1 2000
  find_mp3 "$big_tree" >/dev/null  # warm the cache
  b_find=() b_fd=() b_scan=() s_small=()
  for ((i = 0; i < runs; ++i)); do
    b_find+=("$(time_ms find_mp3 "$big_tree")")
    b_fd+=("$(time_ms fd_mp3 "$big_tree")")
    b_scan+=("$(time_ms scan_own "$big_tree")")
    s_small+=("$(time_ms scan_own "$own_tree")")
  done
  mb_find=$(median "${b_find[*]}") mb_fd=$(median "${b_fd[*]}") mb_scan=$(median "${b_scan[*]}")
  m_small=$(median "${s_small[*]}")
  echo
  echo "1,000,000 songs in $(find "$big_tree" -type d | wc -l) folders, median of $runs runs, warm cache:"
  printf '%-52s %8s ms  %s\n' "find -iname '*.mp3' -printf '%s %f\\n'" "$mb_find" "1.00x"
  printf '%-52s %8s ms  %sx find\n' "fdfind -u -e mp3 -S +0b" "$mb_fd" "$(ratio "$mb_fd" "$mb_find")"
  printf '%-52s %8s ms  %sx find  %sx fd\n' "tunevault-cli scan --subdirs --output (end to end)" "$mb_scan" \
    "$(ratio "$mb_scan" "$mb_find")" "$(ratio "$mb_scan" "$mb_fd")"
  printf '%-52s %8s     %sx (scan of 100,000 songs in the same runs: %s ms)\n' "cost from 100,000 to 1,000,000 songs" \
    "" "$(ratio "$mb_scan" "$m_small")" "$m_small"
  memory_line "$big_tree"
  if [ -x "$build/bin/walk_bench" ]; then
    echo "  the scan's parts (build/bin/walk_bench phases):"
    "$build/bin/walk_bench" phases "$big_tree" | sed 's/^/    /'
  fi
  rm -rf "$big_tree"
fi

if [ -x "$build/bin/walk_bench" ]; then
  echo
  echo "The walk and listing alone (build/bin/walk_bench, on its own tree of the same size):"
  "$build/bin/walk_bench" "$work" | grep -v '^making'
fi
