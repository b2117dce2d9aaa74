#!/usr/bin/env bash
# Times a group of many people's lists against the shell's way of finding
# what two lists do not share, side by side, warm cache, in one run:
#   - `tunevault-cli group L1 ... Ln --output FILE` (read every list, find
#     who holds which song, write the records) and the same with --loose,
#     and `group --for L1 ...`;
#   - against `sort L1`, `sort L2` and `comm -3` of the two, each writing
#     its result to a file (LC_ALL=C): a two-list compare of the same size.
# The lists are in the form a compare saves, each of ENTRIES songs drawn
# from one pool of 4 x ENTRIES songs shaped like a real collection (5,000
# artists, songs of a few words, one artist in twenty spelled with letters
# beyond ASCII), one song in six respelled as collections do (another
# letter case, a leading "The", a track number), so that most songs are
# held by several people and loose match joins more of them.
#
# Usage: bench/group/group_bench.sh [BUILD_DIR [LISTS [ENTRIES]]]
#   BUILD_DIR  default: build   LISTS  default: 10   ENTRIES  default: 100000
# Environment: RUNS (default 5), the median of which is reported.
set -euo pipefail
build=${1:-build}
lists=${2:-10}
entries=${3:-100000}
runs=${RUNS:-5}
cli=$build/bin/tunevault-cli
export LC_ALL=C
. "$(dirname "$0")/../benchtools.sh"
need_built group_bench "$cli"

work=$(mktemp -d "${TMPDIR:-/tmp}/tunevault-group-bench.XXXXXX")
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT

awk -v lists="$lists" -v entries="$entries" -v dir="$work" '
  function pick(n) { return int(rand() * n) }
  function artist(a) {
    if (a % 20 == 7) return "Bj\303\266rk S\303\270rensen " a
    if (a % 20 == 13) return "The Caf\303\251 " a
    return "Artist " a
  }
  function chars(s) { gsub(/[\200-\277]/, "", s); return length(s) }
  function respell(line,   parts) {
    split(line, parts, "\t")
    kind = pick(3)
    if (kind == 0) return toupper(parts[1]) "\t" tolower(parts[2])
    if (kind == 1) return (parts[1] ~ /^The / ? substr(parts[1], 5) : "The " parts[1]) "\t" parts[2]
    return parts[1] "\t0" (1 + pick(9)) ". " parts[2]
  }
  BEGIN {
    srand(11)
    split("Love Night Blue Song Heart Rain Fire Dream Road Live", w0, " ")
    pool = 4 * entries
    for (i = 0; i < pool; ++i) {
      text = w0[1 + pick(10)]
      count = 2 + pick(4)
      for (w = 1; w < count; ++w) text = text " " w0[1 + pick(10)]
      songs[i] = artist(pick(5000)) "\t" text " " i
    }
    for (l = 1; l <= lists; ++l) {
      path = dir "/list" l ".txt"
      width = 0
      for (i = 0; i < entries; ++i) {
        line = songs[pick(pool)]
        if (pick(6) == 0) line = respell(line)
        mine[i] = line
        split(line, parts, "\t")
        if (chars(parts[1]) + 1 > width) width = chars(parts[1]) + 1
      }
      for (i = 0; i < entries; ++i) {
        split(mine[i], parts, "\t")
        a = parts[1] " "
        printf "%s%*s%s\r\n", a, width - chars(a) + 10, "", parts[2] > path
      }
      printf "\r\n\r\n** List created by Tunevault **\r\n**      Get updates at       **\r\n" > path
      printf "**        example.org        **\r\n** Do not remove this info ! **\r\n**%d\r\n", width - 1 > path
      close(path)
    }
  }'

files=()
for ((l = 1; l <= lists; ++l)); do files+=("$work/list$l.txt"); done
group_exact() { "$cli" group "${files[@]}" --output "$work/group.tsv"; }
group_loose() { "$cli" group --loose "${files[@]}" --output "$work/group-loose.tsv"; }
group_for() { "$cli" group --loose --for "${files[@]}" --output "$work/to-get.tsv"; }
sort_comm() {
  sort "${files[0]}" -o "$work/one.sorted"
  sort "${files[1]}" -o "$work/two.sorted"
  comm -3 "$work/one.sorted" "$work/two.sorted" >"$work/comm.txt"
}

summary=$(group_exact 2>&1 >/dev/null)
loose_summary=$(group_loose 2>&1 >/dev/null)
sort_comm
t_exact=() t_loose=() t_for=() t_comm=()
for ((i = 0; i < runs; ++i)); do
  t_comm+=("$(time_ms sort_comm)")
  t_exact+=("$(time_ms group_exact)")
  t_loose+=("$(time_ms group_loose)")
  t_for+=("$(time_ms group_for)")
done
m_comm=$(median "${t_comm[*]}") m_exact=$(median "${t_exact[*]}") m_loose=$(median "${t_loose[*]}")
m_for=$(median "${t_for[*]}")
printf '%d lists of %d songs (%s MB)\n' "$lists" "$entries" \
  "$(ratio "$(cat "${files[@]}" | wc -c)" 1048576)"
printf '%-34s %8s %7s\n' "" ms "/ peer"
printf '%-34s %8d %7s\n' "sort + comm -3 of two lists (peer)" "$m_comm" 1.00
printf '%-34s %8d %7s   %s\n' "group" "$m_exact" "$(ratio "$m_exact" "$m_comm")" "$summary"
printf '%-34s %8d %7s   %s\n' "group --loose" "$m_loose" "$(ratio "$m_loose" "$m_comm")" "$loose_summary"
printf '%-34s %8d %7s\n' "group --loose --for" "$m_for" "$(ratio "$m_for" "$m_comm")"
