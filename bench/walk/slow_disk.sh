#!/usr/bin/env bash
# Times the song search on a slow disk, made by strace delaying every
# getdents64 and newfstatat call by 1 ms, on the generated collection of
# 10,000 songs (20 artists, 500 album folders): the search that reads folders
# on a pool of threads, and tunevault-cli scan --subdirs --output end to end,
# against the search that reads one folder after another, under the same
# delays in the same run. Warm cache; the delays stand for the disk.
#
# Usage: bench/walk/slow_disk.sh [BUILD_DIR [WORK_PARENT]]
#   BUILD_DIR    default: build    WORK_PARENT  default: $TMPDIR or /tmp
# Environment: RUNS (default 3), the median of which is reported.
set -euo pipefail
build=${1:-build}
parent=${2:-${TMPDIR:-/tmp}}
runs=${RUNS:-3}
bench=$build/bin/walk_bench cli=$build/bin/tunevault-cli
export LC_ALL=C
. "$(dirname "$0")/../benchtools.sh"
need_built slow_disk "$bench" "$cli"
command -v strace >/dev/null || { echo "slow_disk: strace is needed (scripts/setup.sh)" >&2; exit 1; }

work=$(mktemp -d "$parent/tunevault-slow-disk.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$(dirname "$0")/../tree/make_tree.sh" "$work/songs" 1 20

slow() {
  strace -f -qq -o "$work/trace" -e trace=getdents64,newfstatat \
    -e inject=getdents64:delay_enter=1000 -e inject=newfstatat:delay_enter=1000 "$@"
}

find "$work/songs" >/dev/null  # warm the cache
t_seq=() t_par=() t_cli=()
for ((i = 0; i < runs; ++i)); do
  t_seq+=("$(time_ms slow "$bench" search "$work/songs" sequential)")
  t_par+=("$(time_ms slow "$bench" search "$work/songs" parallel)")
  t_cli+=("$(time_ms slow "$cli" scan --subdirs --output "$work/list.txt" "$work/songs")")
done
m_seq=$(median "${t_seq[*]}") m_par=$(median "${t_par[*]}") m_cli=$(median "${t_cli[*]}")
echo "Slow disk (1 ms per getdents64 and newfstatat), $(grep -c '' <(head -n -7 "$work/list.txt")) songs," \
  "median of $runs runs ($(nproc) CPUs):"
printf '%-52s %8s ms  1.00x\n' "sequential search" "$m_seq"
printf '%-52s %8s ms  %sx sequential (%sx faster)\n' "parallel search" "$m_par" "$(ratio "$m_par" "$m_seq")" \
  "$(ratio "$m_seq" "$m_par")"
printf '%-52s %8s ms  %sx sequential (%sx faster)\n' "tunevault-cli scan --subdirs --output (end to end)" "$m_cli" \
  "$(ratio "$m_cli" "$m_seq")" "$(ratio "$m_seq" "$m_cli")"
