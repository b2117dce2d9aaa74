#!/usr/bin/env bash
# End-to-end test of maximising and restoring the windows that grow, and of
# their size and place kept for the next run, under a
# real window manager (openbox) in a real X server: each window is maximised
# and restored several times, and each restore must bring back the size and
# place the window had before, as a user expects of any program.
#
# Usage: maximise_e2e.sh BIN_DIR ARTIFACTS_DIR
# Exits 77 (skipped) when Xvfb, openbox, wmctrl or xdotool is not installed.
set -euo pipefail
bin_dir=$(cd "$1" && pwd) artifacts=$2

for tool in Xvfb openbox wmctrl xdotool xwininfo xprop xdpyinfo xwd; do
  command -v "$tool" >/dev/null || { echo "e2e: $tool not installed, skipped"; exit 77; }
done

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR source=e2e.sh
. "$here/e2e.sh"

rm -rf "$artifacts"
mkdir -p "$artifacts"
E2E_DIR=$(cd "$artifacts" && pwd)
trap e2e_stop EXIT

MAIN="Tunevault v2.05"
COMPARE="Compare lists"
fail() { e2e_fail "$*"; exit 1; }

# geometry TITLE: the client area's x y width height, as the X server has it.
geometry() {
  local w; w=$(e2e_wid "$1") || return 1
  xwininfo -id "$w" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /^ *Width/ {w=$NF} /^ *Height/ {h=$NF} END {print x, y, w, h}'
}
# wait_geometry TITLE "X Y W H": waits until the window stands there.
wait_geometry() {
  _e2e_until 5 test "$(geometry "$1")" = "$2"
}
# wait_not_geometry TITLE "X Y W H": waits until the window stands elsewhere.
wait_not_geometry() {
  _e2e_until 5 test "$(geometry "$1")" != "$2"
}
# maximise_and_restore TITLE TIMES: maximises TITLE and restores it TIMES
# times, each restore giving back the geometry it had.
maximise_and_restore() {
  local title=$1 times=$2 before after i
  before=$(geometry "$title")
  for ((i = 1; i <= times; ++i)); do
    wmctrl -i -r "$(e2e_wid "$title")" -b add,maximized_vert,maximized_horz
    wait_not_geometry "$title" "$before" || fail "$title did not maximise (try $i): $(geometry "$title")"
    sleep 0.3
    wmctrl -i -r "$(e2e_wid "$title")" -b remove,maximized_vert,maximized_horz
    if ! wait_geometry "$title" "$before"; then
      after=$(geometry "$title")
      fail "$title restored to $after, not $before (try $i)"
    fi
    sleep 0.2
  done
  echo "e2e: $title: $times restores, each back at $before" >&2
}

E2E_WM=openbox e2e_start_x
E2E_APP_CWD=$E2E_DIR e2e_start_app "'$bin_dir/tunevault'" "$MAIN" >/dev/null || fail "no main window"
sleep 0.5
maximise_and_restore "$MAIN" 6

# The compare window grows too; the Compare button opens it.
e2e_click "$MAIN" 112 316 || fail "no Compare button"
e2e_wait_title "$COMPARE" 5 >/dev/null || fail "no compare window"
sleep 0.5
maximise_and_restore "$COMPARE" 6
echo "e2e: maximise and restore passed" >&2

# What a run leaves is kept for the next: the main window made larger and
# moved comes back with that size and place, and so does the compare window.
xdotool windowsize "$(e2e_wid "$COMPARE")" 700 450
xdotool windowsize "$(e2e_wid "$MAIN")" 720 480
xdotool windowmove "$(e2e_wid "$MAIN")" 60 40

sleep 0.5
main_left=$(geometry "$MAIN") compare_left=$(geometry "$COMPARE")
case $main_left in *" 720 480") ;; *) fail "the main window was not made larger: $main_left" ;; esac
wmctrl -c "$MAIN"
e2e_wait_exit 10 || fail "closing the main window did not end the program"
E2E_APP_CWD=$E2E_DIR e2e_start_app "'$bin_dir/tunevault'" "$MAIN" >/dev/null || fail "no main window the second time"
wait_geometry "$MAIN" "$main_left" || fail "the main window came back at $(geometry "$MAIN"), not $main_left"
e2e_click "$MAIN" 112 $((316 + 480 - 366)) || fail "no Compare button the second time"
e2e_wait_title "$COMPARE" 5 >/dev/null || fail "no compare window the second time"
wait_geometry "$COMPARE" "$compare_left" || fail "the compare window came back at $(geometry "$COMPARE"), not $compare_left"
echo "e2e: the windows came back where they were left: $main_left, $compare_left" >&2
