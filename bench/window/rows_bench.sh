#!/usr/bin/env bash
# Runs build/bin/window_rows_bench without a display, with config and
# runtime folders of its own.
#
# Usage: bench/window/rows_bench.sh [BUILD_DIR [ROWS]]   ROWS default: 2000000
set -euo pipefail
build=${1:-build}
rows=${2:-2000000}
bench=$build/bin/window_rows_bench
[ -x "$bench" ] || { echo "rows_bench: no $bench; build first" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/tunevault-rows-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config \
  XDG_CACHE_HOME=$work/cache "$bench" "$rows"
