# shellcheck shell=bash
# make_artists TREE FIRST LAST: the generated collection of tunevault's
# benchmarks, sourced by bench/tree/tree_bench.sh and bench/walk/slow_disk.sh:
# artist folders FIRST..LAST (from 1,000 artists on named with four digits),
# 25 album folders each, 20 MP3 files per album (every seventh ".MP3") and a
# cover and a text file. Files are sparse, so the tree costs inodes, not
# space. Uses the folder $work for its lists of names.
# All names have the same length, so both lists get the same column widths
# and a song both collections hold gives the same line in both lists.
make_artists() {
  local tree=$1 first=$2 last=$3
  : "${work:?make_artists needs a work folder}"
  awk -v tree="$tree" -v first="$first" -v last="$last" 'BEGIN {
    srand(first);
    for (a = first; a <= last; ++a) {
      artist = sprintf(last >= 1000 ? "Artist %04d" : "Artist %03d", a);
      for (b = 1; b <= 25; ++b) {
        album = sprintf("%s/%s/Album %02d", tree, artist, b);
        print album > "/dev/stderr";
        for (s = 1; s <= 20; ++s) {
          ext = (s % 7 == 0) ? ".MP3" : ".mp3";
          # sizes in 64 buckets, so that one truncate call serves a bucket
          printf "%d\t%s/%s - Album %02d track %02d%s\n", 2000000 + int(rand() * 64) * 125000, album, artist, b, s, ext;
        }
        printf "40000\t%s/cover.jpg\n300\t%s/info.txt\n", album, album;
      }
    }
  }' 2>"$work/folders" >"$work/files"
  xargs -d '\n' mkdir -p <"$work/folders"
  cut -f1 "$work/files" | sort -u | while read -r size; do
    awk -F'\t' -v size="$size" '$1 == size { print $2 }' "$work/files" | xargs -d '\n' truncate -s "$size"
  done
}

