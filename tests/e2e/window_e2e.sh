#!/usr/bin/env bash
# End-to-end test of the real program in a real X server: starts
# build/bin/tunevault under Xvfb in a folder of MP3 files and drives it with
# mouse clicks and keystrokes at the windows' control positions, as a person
# would: About, Extra options, Sub-dirs, Search (waiting for it to end, as it
# runs beside the window), Save List with a typed file name, dragging and
# fitting the table's columns, the sort menu on the table's header, a
# location tag, Tab out of the table, the overwrite question, the compare
# window with two lists opened, compared and both sides saved, Ctrl+Tab out
# of its grids, and a second run with both lists given on the command line.
# Then it checks the bytes of every file the
# program wrote, and leaves a screenshot of each window in the artefacts
# folder.
#
# Usage: window_e2e.sh BIN_DIR ARTIFACTS_DIR UPDATE_HOST
# Exits 77 (skipped) when Xvfb or xdotool is not installed.
set -euo pipefail
bin_dir=$(cd "$1" && pwd) artifacts=$2 update_host=$3

for tool in Xvfb xdotool xwininfo xprop xdpyinfo xwd; do
  command -v "$tool" >/dev/null || { echo "e2e: $tool not installed, skipped"; exit 77; }
done

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR source=e2e.sh
. "$here/e2e.sh"

# The artefacts of the last run are replaced; a folder this test did not make
# is never emptied.
if [ -e "$artifacts" ] && [ ! -e "$artifacts/.tunevault-e2e" ] && [ ! -e "$artifacts/xvfb.log" ] &&
  [ -n "$(ls -A "$artifacts")" ]; then
  echo "e2e: $artifacts is not empty and was not made by this test; give another folder" >&2
  exit 1
fi
rm -rf "$artifacts"
mkdir -p "$artifacts"
touch "$artifacts/.tunevault-e2e"
E2E_DIR=$(cd "$artifacts" && pwd)
trap e2e_stop EXIT

MAIN="Tunevault v2.05"
ABOUT="About: Tunevault"
EXTRA="Extra options"
COMPARE="Compare lists"
SAVE_DIALOG="Save As"
OPEN_DIALOG="Open"

# step TEXT: says what comes next, so a failure names the step it broke in.
step() { echo "e2e: -- $*" >&2; }
# check COND... MESSAGE: fails the test with a screenshot unless COND holds.
fail() { e2e_fail "$*"; exit 1; }
shot() {
  if command -v convert >/dev/null; then
    e2e_shot_painted "$E2E_DIR/$1.png" "$2"
  fi
}

# The program's visible windows, menus included (a menu has no title).
app_windows() { xdotool search --onlyvisible --pid "$E2E_APP_PID" 2>/dev/null | wc -l; }
# header_dividers: the x of each column divider of the main window's table,
# in the table's own coordinates, read from the header's top rows, where
# nothing but the dividers is drawn.
header_dividers() {
  e2e_shot "$E2E_DIR/header.png" "$MAIN" || return 1
  convert "$E2E_DIR/header.png" -crop 390x1+161+3 +repage -colorspace gray -depth 8 gray:- | od -An -tu1 -v |
    awk '{ for (i = 1; i <= NF; ++i) if ($i < 230) { printf "%s%d", sep, x + i; sep = " " } x += NF } END { print "" }'
}
# loose_match_ticked: whether the compare window's Loose match box shows its
# check mark, read from the inside of the box on a screenshot.
loose_match_ticked() {
  e2e_shot "$E2E_DIR/loose-box.png" "$COMPARE" || return 1
  local dark
  dark=$(convert "$E2E_DIR/loose-box.png" -crop 10x10+6+369 +repage -colorspace gray -depth 8 gray:- | od -An -tu1 -v |
    awk '{ for (i = 1; i <= NF; ++i) if ($i < 128) ++d } END { print d + 0 }')
  [ "$dark" -gt 5 ]
}
tick_loose_match() {
  local try
  for try in 1 2 3; do
    e2e_click "$COMPARE" 40 374 || return 1
    _e2e_until 2 loose_match_ticked && return 0
  done
  return 1
}
# dialog_by_click X Y DIALOG: clicks the compare window at X,Y until the
# dialog DIALOG shows: a click that comes while the last dialog's modal
# session is still ending is dropped, as it would be for a person.
dialog_by_click() {
  local try
  for try in 1 2 3; do
    e2e_click "$COMPARE" "$1" "$2" || return 1
    e2e_wait_title "$3" 2 >/dev/null 2>&1 && return 0
  done
  return 1
}
# drag_on_main X1 X2 Y: a left-button drag in the main window's client area.
drag_on_main() {
  local o; o=$(e2e_origin "$MAIN") || return 1
  local ox=${o% *} oy=${o#* }
  xdotool mousemove $((ox + $1)) $((oy + $3)) mousedown 1 || return 1
  sleep 0.1
  xdotool mousemove $((ox + ($1 + $2) / 2)) $((oy + $3))
  sleep 0.05
  xdotool mousemove $((ox + $2)) $((oy + $3)) mouseup 1
  sleep 0.3
}

# ---- the files the program should write, built here independently -----------

# The footer every saved list ends with, the width line carrying $1.
footer() {
  local host=$update_host left right
  left=$(( (27 - ${#host}) / 2 )); right=$(( 27 - ${#host} - left ))
  printf '\r\n\r\n'
  printf '%s\r\n' '** List created by Tunevault **' '**      Get updates at       **'
  printf '**%*s%s%*s**\r\n' "$left" '' "$host" "$right" ''
  printf '%s\r\n' '** Do not remove this info ! **'
  printf '**%s\r\n' "$1"
}
# save_list_form TAG ARTIST SONG ...: the bytes Save List writes for these
# entries: artist padded to the longest artist + 10, song to the longest
# song + 2, then the tag.
save_list_form() {
  local tag=$1; shift
  local -a pairs=("$@")
  local w=0 s=0 i
  for ((i = 0; i < ${#pairs[@]}; i += 2)); do
    (( ${#pairs[i]} > w )) && w=${#pairs[i]}
    (( ${#pairs[i+1]} > s )) && s=${#pairs[i+1]}
  done
  for ((i = 0; i < ${#pairs[@]}; i += 2)); do
    printf '%s%*s%s%*s%s\r\n' "${pairs[i]}" $(( w - ${#pairs[i]} + 10 )) '' \
      "${pairs[i+1]}" $(( s - ${#pairs[i+1]} + 2 )) '' "$tag"
  done
  footer "$w"
}
# compare_list_form V ARTIST SONG ...: the bytes the compare window's Save
# writes: artist padded to V + 10 (V the width of the list last opened on
# that side, or the longest artist if that is longer), the song, nothing
# after it; the width line carries the pad width - 10 - 1.
compare_list_form() {
  local v=$1; shift
  local -a pairs=("$@")
  local i
  for ((i = 0; i < ${#pairs[@]}; i += 2)); do (( ${#pairs[i]} > v )) && v=${#pairs[i]}; done
  for ((i = 0; i < ${#pairs[@]}; i += 2)); do
    printf '%s%*s%s\r\n' "${pairs[i]}" $(( v - ${#pairs[i]} + 10 )) '' "${pairs[i+1]}"
  done
  footer $(( v - 1 ))
}
# same_bytes EXPECTED_FILE ACTUAL_FILE WHAT
same_bytes() {
  cmp -s "$1" "$2" && return 0
  echo "e2e: $3 differs from what was expected (expected | written):" >&2
  diff <(od -c "$1") <(od -c "$2") | head -40 >&2 || true
  fail "$3 is not as expected"
}

# ---- the folder the program starts in ------------------------------------------

export LC_ALL=C  # byte lengths in the expected files
music=$E2E_DIR/music
out=$E2E_DIR/out
mkdir -p "$music/rock/70s" "$music/Vol. 2" "$music/.hidden" "$out"
truncate -s 3620864 "$music/Abba - SOS.mp3"
truncate -s 131072 "$music/rock/Beatles - Help.MP3"
truncate -s 5000000 "$music/rock/70s/Queen - Bohemian Rhapsody.mp3"
truncate -s 1048576 "$music/Vol. 2/Doors - Riders on the Storm.mp3"
truncate -s 1000 "$music/.hidden/Hidden - Song.mp3" "$music/.Secret - Song.mp3"
echo notes >"$music/notes.txt"
# The friend's list, saved elsewhere with other widths and a tag of its own.
friend_list=$E2E_DIR/friend.txt
save_list_form 'Disk 2' 'Beatles ' ' Help' 'Doors ' ' Riders on the Storm' 'Frank Zappa ' ' Peaches en Regalia' \
  >"$friend_list"

# ---- the run -------------------------------------------------------------------

step "start the program in $music"
e2e_start_x || fail "no X server"
E2E_APP_CWD=$music e2e_start_app "'$bin_dir/tunevault'" "$MAIN" >/dev/null || fail "the main window did not appear"
[ "$(e2e_size "$MAIN")" = "556 366" ] || fail "main window client area is $(e2e_size "$MAIN"), not 556 366"
shot main-start "$MAIN"

step "About opens the About window; OK hides it"
e2e_click "$MAIN" 40 348 || fail "About not clickable"
e2e_wait_title "$ABOUT" >/dev/null || fail "no About window"
shot about "$ABOUT"
e2e_click "$ABOUT" 164 148 || fail "OK not clickable"
e2e_wait_gone "$ABOUT" || fail "About window still open after OK"

step "Info opens Extra options in place of the main window; Cancel brings it back"
e2e_click "$MAIN" 120 252 || fail "Info not clickable"
e2e_wait_title "$EXTRA" >/dev/null || fail "no Extra options window"
e2e_wait_gone "$MAIN" || fail "main window still shown with Extra options open"
shot extra-options "$EXTRA"
e2e_click "$EXTRA" 132 148 || fail "Cancel not clickable"
e2e_wait_title "$MAIN" >/dev/null || fail "main window not back after Cancel"
e2e_wait_gone "$EXTRA" || fail "Extra options still open after Cancel"

step "Sub-dirs, Search: the songs of the whole folder tree"
e2e_click "$MAIN" 48 252 || fail "Sub-dirs not clickable"
# The search runs beside the window, with Save List disabled until it ends:
# wait until the file count shows and Save List looks as it did before.
look() { e2e_shot "$E2E_DIR/look.png" "$MAIN" && convert "$E2E_DIR/look.png" -crop "$1" +repage -format '%#' info:; }
if command -v convert >/dev/null; then
  files_before=$(look 120x18+211+344) save_before=$(look 65x25+8+304)
fi
searched() { [ "$(look 120x18+211+344)" != "$files_before" ] && [ "$(look 65x25+8+304)" = "$save_before" ]; }
e2e_click "$MAIN" 40 284 || fail "Search not clickable"
if command -v convert >/dev/null; then
  _e2e_until 20 searched || fail "the search did not end"
else
  sleep 1
fi
shot main-searched "$MAIN"

step "A drag on the header's first divider widens the Artist column; no sort menu opens"
before=$(header_dividers) || fail "no screenshot of the header"
read -r first second _ <<<"$before"
[ -n "${second:-}" ] || fail "cannot find the header's dividers (found: $before)"
drag_on_main $((160 + first)) $((160 + first + 50)) 9 || fail "cannot drag on the header"
[ "$(app_windows)" = 1 ] || fail "the drag opened a menu or window"
read -r first2 second2 _ <<<"$(header_dividers)"
{ [ "$first2" = $((first + 50)) ] && [ "$second2" = $((second + 50)) ]; } ||
  fail "the dividers stand at $first2 $second2 after the drag, not $((first + 50)) $((second + 50))"
shot main-widened "$MAIN"

step "A double-click on the second divider fits the Songname column to its longest song"
e2e_click "$MAIN" $((160 + second2)) 9 || fail "the header is not clickable"
xdotool click 1
sleep 0.3
[ "$(app_windows)" = 1 ] || fail "the double-click opened a menu"
read -r first3 second3 _ <<<"$(header_dividers)"
[ "$first3" = "$first2" ] || fail "the fit moved the first divider"
song_width=$((second3 - first3))
# Bohemian Rhapsody, the longest song, takes about 100 pixels in the grid's font.
{ [ "$song_width" -gt 60 ] && [ "$song_width" -lt 150 ]; } ||
  fail "the Songname column is $song_width pixels wide after the fit"
shot main-fitted "$MAIN"

own_list=$out/my\ songs.txt
step "Save List, a typed file name, Enter: the list as saved"
e2e_click "$MAIN" 40 316 || fail "Save List not clickable"
e2e_wait_focus "$SAVE_DIALOG" || fail "no save dialog"
e2e_type "$own_list"
sleep 0.2
shot save-dialog "$SAVE_DIALOG"
e2e_key ctrl+a
e2e_file_dialog "$SAVE_DIALOG" "$own_list" || fail "the save dialog did not take the name"
e2e_wait_file "$own_list" || fail "Save List wrote no file"
save_list_form '' 'Abba ' ' SOS' 'Beatles ' ' Help' 'Doors ' ' Riders on the Storm' \
  'Queen ' ' Bohemian Rhapsody' >"$E2E_DIR/expected-own.txt"
same_bytes "$E2E_DIR/expected-own.txt" "$own_list" "the saved list"

step "A press on the table's header opens the sort menu; Size orders the table by size"
e2e_click "$MAIN" 220 10 || fail "the table's header is not clickable"
sleep 0.3
e2e_shot "$E2E_DIR/sort-menu.png" || true   # the whole screen: a menu has no title
e2e_key Down Down Return   # Artist, Size
sleep 0.3
shot main-by-size "$MAIN"

step "A tag typed into Extra options, Ok, Save List over the same file: the replace question, Yes"
# "Info" stayed checked: unchecking it does nothing, checking it opens the window.
e2e_click "$MAIN" 120 252 || fail "Info not clickable"
sleep 0.1
e2e_wid "$EXTRA" >/dev/null && fail "unchecking Info opened Extra options"
e2e_click "$MAIN" 120 252 || fail "Info not clickable"
e2e_wait_title "$EXTRA" >/dev/null || fail "no Extra options window"
e2e_click "$EXTRA" 132 122 || fail "the tag box is not clickable"
e2e_wait_focus "$EXTRA" || fail "Extra options has no keyboard focus"
e2e_type "Cd1"
e2e_click "$EXTRA" 44 148 || fail "Ok not clickable"
e2e_wait_title "$MAIN" >/dev/null || fail "main window not back after Ok"
e2e_click "$MAIN" 40 316 || fail "Save List not clickable"
e2e_wait_focus "$SAVE_DIALOG" || fail "no save dialog"
e2e_key ctrl+a
e2e_type "$own_list"
e2e_key Return
# The question has the dialog's title; there are two such windows until it is answered.
_two_dialogs() { [ "$(e2e_wids "$SAVE_DIALOG" | wc -l)" -ge 2 ]; }
_e2e_until 5 _two_dialogs || fail "no question before replacing the file"
e2e_key alt+y
e2e_wait_gone "$SAVE_DIALOG" || fail "the save dialog is still open after Yes"
save_list_form 'Cd1' 'Beatles ' ' Help' 'Doors ' ' Riders on the Storm' 'Abba ' ' SOS' \
  'Queen ' ' Bohemian Rhapsody' >"$E2E_DIR/expected-own-tagged.txt"
_replaced() { cmp -s "$E2E_DIR/expected-own-tagged.txt" "$own_list"; }
_e2e_until 5 _replaced || same_bytes "$E2E_DIR/expected-own-tagged.txt" "$own_list" "the replaced list"
left_behind=("$out"/* "$out"/.[!.]*)
for f in "${left_behind[@]}"; do
  [ -e "$f" ] && [ "$f" != "$own_list" ] && fail "a temporary file was left beside the list: $f"
done

step "Tab leaves the table: from a cell, Tab, Tab reach Info; Space checks it and Escape cancels Extra options"
e2e_click "$MAIN" 220 40 || fail "the table's first row is not clickable"
e2e_key Tab Tab space   # the folder list, then Info: unchecking it does nothing
sleep 0.2
e2e_wid "$EXTRA" >/dev/null && fail "unchecking Info opened Extra options"
e2e_key space
e2e_wait_title "$EXTRA" >/dev/null || fail "Tab did not leave the table for the folder list and Info"
e2e_wait_focus "$EXTRA" || fail "Extra options has no keyboard focus"
e2e_key Escape
e2e_wait_gone "$EXTRA" || fail "Escape did not close Extra options"
e2e_wait_title "$MAIN" >/dev/null || fail "main window not back after Escape"

step "Compare, open both lists, Compare lists, save both sides"
e2e_click "$MAIN" 112 316 || fail "Compare not clickable"
e2e_wait_title "$COMPARE" >/dev/null || fail "no compare window"
# The designed 571 x 362 and the strip below it with "Loose match" and the counts.
[ "$(e2e_size "$COMPARE")" = "571 386" ] || fail "compare window client area is $(e2e_size "$COMPARE")"
shot compare-start "$COMPARE"
dialog_by_click 80 316 "$OPEN_DIALOG" || fail "Open your own File not clickable"
e2e_file_dialog "$OPEN_DIALOG" "$own_list" || fail "the open dialog did not take the own list"
dialog_by_click 368 316 "$OPEN_DIALOG" || fail "Open your friends file not clickable"
e2e_file_dialog "$OPEN_DIALOG" "$friend_list" || fail "the open dialog did not take the friend's list"
sleep 0.2
shot compare-opened "$COMPARE"
e2e_click "$COMPARE" 284 348 || fail "Compare lists not clickable"
sleep 0.2
shot compare-compared "$COMPARE"
dialog_by_click 252 316 "$SAVE_DIALOG" || fail "the own side's Save not clickable"
e2e_file_dialog "$SAVE_DIALOG" "$out/own left.txt" || fail "the save dialog did not take the own side's name"
dialog_by_click 540 316 "$SAVE_DIALOG" || fail "the friend's side's Save not clickable"
e2e_file_dialog "$SAVE_DIALOG" "$out/friend left.txt" || fail "the save dialog did not take the friend's side's name"
e2e_wait_file "$out/own left.txt" || fail "the own side was not saved"
e2e_wait_file "$out/friend left.txt" || fail "the friend's side was not saved"
# The tag of each list is left behind on reading, so the songs both hold pair
# although the two lists were saved with other widths and other tags.
compare_list_form 8 'Abba ' 'SOS' 'Queen ' 'Bohemian Rhapsody' >"$E2E_DIR/expected-own-left.txt"
compare_list_form 12 'Frank Zappa ' 'Peaches en Regalia' >"$E2E_DIR/expected-friend-left.txt"
same_bytes "$E2E_DIR/expected-own-left.txt" "$out/own left.txt" "the own side after the compare"
same_bytes "$E2E_DIR/expected-friend-left.txt" "$out/friend left.txt" "the friend's side after the compare"

step "Loose match: the own list against a friend's that spells the songs otherwise"
loose_friend=$E2E_DIR/friend-spelled.txt
save_list_form '' 'beatles ' ' HELP' 'The Doors ' ' Riders On The Storm' 'Queen ' ' Bohemian Rhapsody!' \
  'Frank Zappa ' ' Peaches en Regalia' >"$loose_friend"
dialog_by_click 80 316 "$OPEN_DIALOG" || fail "Open your own File not clickable"
e2e_file_dialog "$OPEN_DIALOG" "$own_list" || fail "the open dialog did not take the own list"
dialog_by_click 368 316 "$OPEN_DIALOG" || fail "Open your friends file not clickable"
e2e_file_dialog "$OPEN_DIALOG" "$loose_friend" || fail "the open dialog did not take the friend's list"
# A click that comes while the open dialog's modal session is still ending
# is dropped, as it would be for a person: click again until the box shows
# its check mark.
tick_loose_match || fail "Loose match does not take the click"
e2e_click "$COMPARE" 284 348 || fail "Compare lists not clickable"
sleep 0.2
shot compare-loose "$COMPARE"
dialog_by_click 252 316 "$SAVE_DIALOG" || fail "the own side's Save not clickable"
e2e_file_dialog "$SAVE_DIALOG" "$out/own loose.txt" || fail "the save dialog did not take the own side's name"
e2e_wait_file "$out/own loose.txt" || fail "the own side was not saved after the loose compare"
compare_list_form 8 'Abba ' 'SOS' >"$E2E_DIR/expected-own-loose.txt"
same_bytes "$E2E_DIR/expected-own-loose.txt" "$out/own loose.txt" "the own side after the loose compare"

step "Ctrl+Tab leaves the compare grids: from the own grid past the friend's grid, then Tab from Loose match to Open your own File"
e2e_click "$COMPARE" 100 40 || fail "the own grid is not clickable"
e2e_key ctrl+Tab ctrl+Tab Tab space
e2e_wait_focus "$OPEN_DIALOG" || fail "Ctrl+Tab did not reach Open your own File"
e2e_key Escape
e2e_wait_gone "$OPEN_DIALOG" || fail "the open dialog did not close"

step "Exit ends the program at once, with status 0"
e2e_raise "$MAIN" || fail "cannot raise the main window"
e2e_click "$MAIN" 112 348 || fail "Exit not clickable"
e2e_wait_exit 10 || fail "the program did not end cleanly after Exit (status $?)"

step "tunevault OWN FRIEND opens both lists in the compare window"
e2e_start_app "'$bin_dir/tunevault' '$own_list' '$friend_list'" "$MAIN" >/dev/null ||
  fail "the main window did not appear"
e2e_wait_title "$COMPARE" >/dev/null || fail "no compare window for the lists given"
sleep 0.2
shot compare-from-command-line "$COMPARE"
dialog_by_click 252 316 "$SAVE_DIALOG" || fail "the own side's Save not clickable"
e2e_file_dialog "$SAVE_DIALOG" "$out/own given.txt" || fail "the save dialog did not take the own side's name"
dialog_by_click 540 316 "$SAVE_DIALOG" || fail "the friend's side's Save not clickable"
e2e_file_dialog "$SAVE_DIALOG" "$out/friend given.txt" || fail "the save dialog did not take the friend's name"
e2e_wait_file "$out/own given.txt" || fail "the own side was not saved"
e2e_wait_file "$out/friend given.txt" || fail "the friend's side was not saved"
compare_list_form 8 'Beatles ' 'Help' 'Doors ' 'Riders on the Storm' 'Abba ' 'SOS' 'Queen ' 'Bohemian Rhapsody' \
  >"$E2E_DIR/expected-own-given.txt"
compare_list_form 12 'Beatles ' 'Help' 'Doors ' 'Riders on the Storm' 'Frank Zappa ' 'Peaches en Regalia' \
  >"$E2E_DIR/expected-friend-given.txt"
same_bytes "$E2E_DIR/expected-own-given.txt" "$out/own given.txt" "the own list given on the command line"
same_bytes "$E2E_DIR/expected-friend-given.txt" "$out/friend given.txt" "the friend's list given on the command line"
e2e_raise "$MAIN" || fail "cannot raise the main window"
e2e_click "$MAIN" 112 348 || fail "Exit not clickable"
e2e_wait_exit 10 || fail "the program did not end cleanly after Exit (status $?)"
echo "e2e: all steps passed; screenshots and logs in $E2E_DIR"
