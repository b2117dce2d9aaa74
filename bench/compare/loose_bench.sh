#!/usr/bin/env bash
# Times a loose compare end to end against the shell's way of finding what
# two lists do not share, side by side, warm cache, in one run:
#   - `tunevault-cli compare --loose OWN FRIEND --own-output FILE
#     --friend-output FILE` (read both lists, compare exactly and then
#     loosely, write both sides to files) against `sort OWN`, `sort FRIEND`
#     and `comm -3` of the two, each writing its result to a file (LC_ALL=C);
#   - the exact compare on the same files, for the cost of the loose pass;
#   - the loose compare's peak memory (/usr/bin/time) against the two files'
#     size, and the exact compare's beside it.
# The lists are in the form a compare saves (the form a user mails on after
# comparing), of entries shaped like a real collection (5,000 artists, songs
# of a few words; one artist in
# twenty spelled with letters beyond ASCII), half of each side's songs on the
# other side too: a third of those spelled alike, a third in another letter
# case and punctuation, a third respelled as collections do (accents left
# out, a leading "The", a featured artist, a track number). The rest of each
# side is its own, in random order.
#
# Usage: bench/compare/loose_bench.sh [BUILD_DIR [ENTRIES...]]
#   BUILD_DIR  default: build    ENTRIES  per side, default: 100000 1000000
# Environment: RUNS (default 5), the median of which is reported.
set -euo pipefail
build=${1:-build}
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100000 1000000)
runs=${RUNS:-5}
cli=$build/bin/tunevault-cli
export LC_ALL=C
. "$(dirname "$0")/../benchtools.sh"
need_built loose_bench "$cli"

work=$(mktemp -d "${TMPDIR:-/tmp}/tunevault-loose-bench.XXXXXX")
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT

# make_lists ENTRIES: $work/own.txt and $work/friend.txt.
make_lists() {
  awk -v entries="$1" -v own="$work/own.txt" -v friend="$work/friend.txt" '
    function pick(n) { return int(rand() * n) }
    function artist(a) {
      if (a % 20 == 7) return "Bj\303\266rk S\303\270rensen " a
      if (a % 20 == 13) return "The Caf\303\251 " a
      return "Artist " a
    }
    function song(n,   text, w, count) {
      text = words[pick(10)]
      count = 2 + pick(4)
      for (w = 1; w < count; ++w) text = text " " words[pick(10)]
      text = text " " n
      return text
    }
    # Another spelling of the same song.
    function respell(a, s, kind) {
      if (kind == 0) return toupper(a) "\t" tolower(s) "!"
      if (kind == 1) return a "\t" s "..."
      if (kind == 2) {
        if (a ~ /^The /) return substr(a, 5) "\t" s
        if (a ~ /^Bj/) return "BJORK SORENSEN " substr(a, 19) "\t" s
        return "The " a "\t" s
      }
      if (kind == 3) return a " feat. Guest " pick(100) "\t" s
      if (kind == 4) return a "\t" "0" (1 + pick(9)) ". " s
      return a "\t" s " (feat. Someone Else)"
    }
    # The form a compare writes and a user mails on: the artist (with the
    # space before " - " that the search keeps) padded to the longest
    # artist + 10, the song, and a width line one less than that width.
    # Widths count characters, as the reader does, not bytes.
    function chars(s) { gsub(/[\200-\277]/, "", s); return length(s) }
    function save(path, lines, count,   i, a, width, parts) {
      width = 0
      for (i = 0; i < count; ++i) {
        split(lines[i], parts, "\t")
        if (chars(parts[1]) + 1 > width) width = chars(parts[1]) + 1
      }
      for (i = 0; i < count; ++i) {
        split(lines[i], parts, "\t")
        a = parts[1] " "
        printf "%s%*s%s\r\n", a, width - chars(a) + 10, "", parts[2] > path
      }
      printf "\r\n\r\n** List created by Tunevault **\r\n**      Get updates at       **\r\n" > path
      printf "**        example.org        **\r\n** Do not remove this info ! **\r\n**%d\r\n", width - 1 > path
      close(path)
    }
    function shuffle(lines, count,   i, j, t) {
      for (i = count - 1; i > 0; --i) { j = pick(i + 1); t = lines[i]; lines[i] = lines[j]; lines[j] = t }
    }
    BEGIN {
      srand(7)
      split("Love Night Blue Song Heart Rain Fire Dream Road Live", w0, " ")
      for (i = 1; i <= 10; ++i) words[i - 1] = w0[i]
      n = 0
      for (i = 0; i < int(entries / 2); ++i) {
        a = artist(pick(5000)); s = song(n++)
        mine[i] = a "\t" s
        third = i % 3
        if (third == 0) theirs[i] = mine[i]
        else if (third == 1) theirs[i] = respell(a, s, pick(2))
        else theirs[i] = respell(a, s, 2 + pick(4))
      }
      for (; i < entries; ++i) {
        mine[i] = artist(pick(5000)) "\t" song(n++)
        theirs[i] = artist(pick(5000)) "\t" song(n++)
      }
      shuffle(mine, entries); shuffle(theirs, entries)
      save(own, mine, entries)
      save(friend, theirs, entries)
    }'
}

compare_loose() {
  "$cli" compare --loose "$work/own.txt" "$work/friend.txt" --own-output "$work/own-left.txt" \
    --friend-output "$work/friend-left.txt"
}
compare_exact() {
  "$cli" compare "$work/own.txt" "$work/friend.txt" --own-output "$work/own-left.txt" \
    --friend-output "$work/friend-left.txt"
}
sort_comm() {
  sort "$work/own.txt" -o "$work/own.sorted"
  sort "$work/friend.txt" -o "$work/friend.sorted"
  comm -3 "$work/own.sorted" "$work/friend.sorted" >"$work/comm.txt"
}
# peak_kb CMD...: the peak resident memory of one run of CMD, in kB.
peak_kb() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }

printf '%9s %7s | %9s %9s %7s | %9s %7s | %8s %6s %9s | %s\n' entries "MB" "loose ms" "sort+comm" ratio \
  "exact ms" ratio "peak MB" "/files" "exact MB" "what the loose compare says"
for entries in "${sizes[@]}"; do
  make_lists "$entries"
  bytes=$(($(stat -c %s "$work/own.txt") + $(stat -c %s "$work/friend.txt")))
  summary=$(compare_loose 2>&1 >/dev/null)
  sort_comm  # warm the cache
  t_loose=() t_exact=() t_comm=()
  for ((i = 0; i < runs; ++i)); do
    t_loose+=("$(time_ms compare_loose)")
    t_comm+=("$(time_ms sort_comm)")
    t_exact+=("$(time_ms compare_exact)")
  done
  m_loose=$(median "${t_loose[*]}") m_exact=$(median "${t_exact[*]}") m_comm=$(median "${t_comm[*]}")
  peak=$(peak_kb "$cli" compare --loose "$work/own.txt" "$work/friend.txt" --own-output "$work/own-left.txt" \
    --friend-output "$work/friend-left.txt")
  peak_exact=$(peak_kb "$cli" compare "$work/own.txt" "$work/friend.txt" --own-output "$work/own-left.txt" \
    --friend-output "$work/friend-left.txt")
  printf '%9d %7.1f | %9d %9d %7s | %9d %7s | %8s %6s %9s | %s\n' "$entries" "$(ratio "$bytes" 1048576)" \
    "$m_loose" "$m_comm" "$(ratio "$m_loose" "$m_comm")" "$m_exact" "$(ratio "$m_exact" "$m_comm")" \
    "$(ratio "$peak" 1024)" "$(ratio "$((peak * 1024))" "$bytes")" "$(ratio "$peak_exact" 1024)" "$summary"
done
