#!/usr/bin/env bash
# Makes a collection of 1,000,000 songs (2,000 artists, 52,001 folders) with
# bench/tree/make_tree.sh, runs build/bin/window_bench on it without a
# display, and removes it again.
#
# Usage: bench/window/window_bench.sh [BUILD_DIR [WORK_PARENT [ARTISTS]]]
#   BUILD_DIR default: build   WORK_PARENT default: $TMPDIR or /tmp
#   ARTISTS   default: 2000 (500 songs each)
set -euo pipefail
build=${1:-build}
parent=${2:-${TMPDIR:-/tmp}}
artists=${3:-2000}
bench=$build/bin/window_bench
[ -x "$bench" ] || { echo "window_bench: no $bench; build first" >&2; exit 1; }

work=$(mktemp -d "$parent/tunevault-window-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "window_bench: making $((artists * 500)) songs in $work ..." >&2
"$(dirname "$0")/../tree/make_tree.sh" "$work/tree" 1 "$artists"

runtime=$work/xdg-runtime
mkdir -m 700 "$runtime"
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} XDG_RUNTIME_DIR=$runtime XDG_CONFIG_HOME=$work/config "$bench" "$work/tree"
