#!/usr/bin/env bash
# Makes a generated song collection for the benchmarks: artist folders
# FIRST..LAST ("Artist 001", ...), each with 25 album folders of 20 MP3 files
# (every seventh named .MP3), a cover and a text file, so every artist adds
# 500 songs. Files are sparse, so the tree costs inodes, not space. Up to
# artist 999 all names have the same length, so lists of two such trees get
# the same column widths and a song both hold gives the same line in both.
#
# Usage: bench/tree/make_tree.sh TREE FIRST LAST
#   e.g. 1 200 for 100,000 songs, 1 2000 for 1,000,000.
set -euo pipefail
tree=$1 first=$2 last=$3
lists=$(mktemp -d "${TMPDIR:-/tmp}/tunevault-make-tree.XXXXXX")
trap 'rm -rf "$lists"' EXIT

awk -v tree="$tree" -v first="$first" -v last="$last" 'BEGIN {
  srand(first);
  for (a = first; a <= last; ++a) {
    artist = sprintf("Artist %03d", a);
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
}' 2>"$lists/folders" >"$lists/files"
xargs -d '\n' mkdir -p <"$lists/folders"
sort -t "$(printf '\t')" -k1,1n -s "$lists/files" | awk -F'\t' -v lists="$lists" '
  $1 != size { if (out) close(out); size = $1; out = lists "/size." size; print size > (lists "/sizes") }
  { print $2 > out }'
while read -r size; do
  xargs -d '\n' truncate -s "$size" <"$lists/size.$size"
done <"$lists/sizes"
