#!/usr/bin/env bash
# The windowed program's answers that open no window: --help and --version
# with no display at all (a window would fail here), and a command line it
# does not understand.
# Usage: startup_check.sh TUNEVAULT VERSION
set -euo pipefail
program=$1 version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "startup check: $*" >&2; exit 1; }

# run EXPECTED_STATUS ARGS...: runs the program with no display; its output
# lands in $work/out and $work/err.
run() {
  local expected=$1 status=0; shift
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$program" "$@" >"$work/out" 2>"$work/err" || status=$?
  [ "$status" = "$expected" ] || fail "'$*' ended with status $status, not $expected: $(cat "$work/err")"
}

run 0 --help
head -1 "$work/out" | grep -q '^Usage: tunevault \[OWN-LIST \[FRIEND-LIST\]\] \[--own LIST\]\.\.\. \[--friend LIST\]\.\.\.$' || fail "--help does not begin with the usage"
[ ! -s "$work/err" ] || fail "--help wrote to standard error: $(cat "$work/err")"
run 0 own.txt --help
grep -q 'FRIEND-LIST' "$work/out" || fail "--help after a list does not show the help"
run 0 --version
[ "$(cat "$work/out")" = "tunevault (Tunevault) $version" ] || fail "--version says '$(cat "$work/out")'"

# Qt needs a platform to take its own options out; offscreen needs no display.
runs_offscreen() {
  local expected=$1 status=0; shift
  QT_QPA_PLATFORM=offscreen "$program" "$@" >"$work/out" 2>"$work/err" || status=$?
  [ "$status" = "$expected" ] || fail "'$*' ended with status $status, not $expected"
}
runs_offscreen 2 --subdirs
grep -q "unknown option '--subdirs'" "$work/err" || fail "an unknown option is not named: $(cat "$work/err")"
grep -q '^Usage: tunevault' "$work/err" || fail "an unknown option does not show the usage"
[ ! -s "$work/out" ] || fail "a usage error wrote to standard output"
runs_offscreen 2 a.txt b.txt c.txt
grep -q 'at most two lists' "$work/err" || fail "three lists are not refused: $(cat "$work/err")"
runs_offscreen 2 -platform offscreen --bogus
echo "startup check: all answers as expected"
