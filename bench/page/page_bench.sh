#!/usr/bin/env bash
# How fast a web page of records opens in a browser, and how large it is,
# side by side with the same records as tsv, in one run:
#   - `tunevault-cli find "" LIST --format html` (every song of a list of
#     ENTRIES songs, with its list) and a group of three such lists, each
#     page's size against the same records in tsv;
#   - headless Chromium opening each page: the time from the start of the
#     navigation to the load event with the first rows made (the page's own
#     clock), the first find typed into it and a sort by its first column,
#     and the whole browser run against the same browser opening the tsv
#     records as plain text.
# Usage: bench/page/page_bench.sh [BUILD_DIR [ENTRIES]]
#   BUILD_DIR  default: build    ENTRIES  default: 100000
# Environment: RUNS (default 3), the median of which is reported.
set -euo pipefail
build=${1:-build}
entries=${2:-100000}
runs=${RUNS:-3}
cli=$build/bin/tunevault-cli
export LC_ALL=C
. "$(dirname "$0")/../benchtools.sh"
need_built page_bench "$cli"
browser=$(command -v chromium || command -v chromium-browser || true)
[ -n "$browser" ] || { echo "page_bench: no chromium (scripts/setup.sh installs it)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tunevault-page-bench.XXXXXX")
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT

for l in 1 2 3; do
  awk -v n="$entries" -v seed="$l" 'BEGIN {
    srand(seed)
    split("Love Night Blue Song Heart Rain Fire Dream Road Live", w, " ")
    for (i = 0; i < n; ++i) {
      a = int(rand() * 5000)
      artist = (a % 20 == 7) ? "Bj\303\266rk S\303\270rensen " a : "Artist " a
      printf "%s - %s %s %s %d\n", artist, w[1 + int(rand() * 10)], w[1 + int(rand() * 10)], w[1 + int(rand() * 10)], int(rand() * 3 * n)
    }
  }' >"$work/list$l.txt"
done
"$cli" find "" "$work/list1.txt" --format tsv >"$work/find.tsv"
"$cli" find "" "$work/list1.txt" --format html >"$work/find.html"
"$cli" group "$work/list1.txt" "$work/list2.txt" "$work/list3.txt" --format tsv -o "$work/group.tsv" 2>/dev/null
"$cli" group "$work/list1.txt" "$work/list2.txt" "$work/list3.txt" --format html -o "$work/group.html" 2>/dev/null

flags=(--headless --disable-gpu --disable-background-networking --disable-component-update --disable-sync
  --no-first-run --user-data-dir="$work/profile" --dump-dom)
[ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox)
probe='<script>
window.addEventListener("load", function () {
  var opened = performance.now();
  var find = document.getElementById("find");
  var start = performance.now();
  find.value = "love night";
  find.dispatchEvent(new Event("input"));
  document.body.offsetHeight;
  var found = performance.now() - start;
  start = performance.now();
  document.querySelector("th").click();
  document.body.offsetHeight;
  var sorted = performance.now() - start;
  var pre = document.createElement("pre");
  pre.id = "probe";
  pre.textContent = Math.round(opened) + " " + Math.round(found) + " " + Math.round(sorted);
  document.body.appendChild(pre);
});
</script>'
# measure PAGE: "opened found sorted" in ms, from the page's own clock.
measure() {
  { cat "$1"; echo "$probe"; } >"$work/probe.html"
  timeout 120 "$browser" "${flags[@]}" "file://$work/probe.html" 2>/dev/null | sed -n 's/.*<pre id="probe">\([0-9 ]*\)<\/pre>.*/\1/p'
}
browse() { timeout 120 "$browser" "${flags[@]}" "file://$1" >/dev/null 2>&1; }

printf '%-28s %9s %9s %6s | %9s %8s %8s | %9s %9s %6s\n' page "html KB" "tsv KB" ratio "opened ms" "find ms" "sort ms" \
  "browser" "tsv" ratio
for name in find group; do
  html=$work/$name.html tsv=$work/$name.tsv
  cp "$tsv" "$work/$name.txt"
  opened=() found=() sorted=() whole=() plain=()
  for ((i = 0; i < runs; ++i)); do
    read -r o f s <<<"$(measure "$html")"
    opened+=("$o") found+=("$f") sorted+=("$s")
    whole+=("$(time_ms browse "$html")")
    plain+=("$(time_ms browse "$work/$name.txt")")
  done
  rows=$(($(wc -l <"$tsv") - 1))
  printf '%-28s %9d %9d %6s | %9s %8s %8s | %9s %9s %6s\n' "$name ($rows rows)" "$(($(stat -c %s "$html") / 1024))" \
    "$(($(stat -c %s "$tsv") / 1024))" "$(ratio "$(stat -c %s "$html")" "$(stat -c %s "$tsv")")" \
    "$(median "${opened[*]}")" "$(median "${found[*]}")" "$(median "${sorted[*]}")" \
    "$(median "${whole[*]}")" "$(median "${plain[*]}")" "$(ratio "$(median "${whole[*]}")" "$(median "${plain[*]}")")"
done
