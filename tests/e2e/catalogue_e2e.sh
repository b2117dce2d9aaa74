#!/usr/bin/env bash
# End-to-end test of the catalogue in the real program under Xvfb, driven
# with keystrokes as a person would: a catalogue already holds a disk that
# is not plugged in; Ctrl+K opens the Catalogue window, which adds the
# folder Tunevault was started in as "Disk 1" and shows both disks, one
# plugged in and one not; the compare window, started with a friend's list,
# opens the catalogue into the own side from the grid's context menu,
# compares, and "Copy to folder..." copies what the friend lacks from the
# disk plugged in into a folder typed in the folder dialog. Then it checks
# the catalogue with tunevault-cli and the files copied, and leaves a
# screenshot of each window in the artefacts folder.
#
# Usage: catalogue_e2e.sh BIN_DIR ARTIFACTS_DIR
# Exits 77 (skipped) when Xvfb or xdotool is not installed.
set -euo pipefail
bin_dir=$(cd "$1" && pwd) artifacts=$2

for tool in Xvfb xdotool xwininfo xprop xdpyinfo xwd ffmpeg; do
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
CATALOGUE="Catalogue"
COMPARE="Compare lists"
step() { echo "e2e: -- $*" >&2; }
fail() { e2e_fail "$*"; exit 1; }
shot() { command -v convert >/dev/null && e2e_shot_painted "$E2E_DIR/$1.png" "$2"; }

# The catalogue, the scan cache and the system's disk links of this run.
work=$E2E_DIR/work
mkdir -p "$work/root/dev/disk/by-uuid" "$work/root/dev/disk/by-label"
export XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache TUNEVAULT_DISK_ROOT=$work/root
cli=$bin_dir/tunevault-cli

song() {  # song FILE ARTIST TITLE: a second of silence, tagged
  mkdir -p "$(dirname "$1")"
  ffmpeg -loglevel error -y -f lavfi -i anullsrc=r=44100:cl=mono -t 1 -metadata artist="$2" -metadata title="$3" "$1"
}
song "$work/Disk 1/Abba/Gold/01 SOS.mp3" Abba SOS
song "$work/Disk 1/Abba/Gold/02 Waterloo.mp3" Abba Waterloo
song "$work/Disk 1/Queen/Bohemian Rhapsody.mp3" Queen "Bohemian Rhapsody"
song "$work/Disk 2/Björk/Jóga.mp3" Björk Jóga
song "$work/Disk 2/Yes/Owner.mp3" Yes Owner
printf 'Abba - Waterloo\r\nSomeone - Else\r\n' >"$work/friend.txt"
step "a disk added earlier and now not plugged in"
"$cli" catalogue add "$work/Disk 2" --label "Disk 2" 2>"$E2E_DIR/cli.log" || fail "catalogue add: $(cat "$E2E_DIR/cli.log")"
mv "$work/Disk 2" "$work/Disk 2 (in the drawer)"

e2e_start_x
E2E_APP_CWD="$work/Disk 1" e2e_start_app "\"$bin_dir/tunevault\" --friend \"$work/friend.txt\"" "$MAIN" >/dev/null ||
  fail "program did not start"
e2e_wait_title "$COMPARE" 5 || fail "the compare window did not open with the friend's list"
e2e_raise "$MAIN"
e2e_click "$MAIN" 200 150 || fail "cannot click the main window"

step "Ctrl+K opens the Catalogue window"
e2e_key ctrl+k
e2e_wait_title "$CATALOGUE" 5 || fail "Ctrl+K did not open the Catalogue window"
sleep 0.3
step "Add the folder Tunevault was started in as Disk 1"
e2e_key alt+l
e2e_type "Disk 1"
e2e_key alt+a
_e2e_until 20 bash -c "\"$cli\" catalogue list 2>/dev/null | grep -q '^Disk 1	3	'" || fail "Add did not keep Disk 1"
sleep 0.5
shot catalogue "$CATALOGUE"
list=$("$cli" catalogue list)
grep -q "^Disk 1	3	.*	1		$work/Disk 1\$" <<<"$list" || fail "Disk 1 is not plugged in: $list"
grep -q "^Disk 2	2	.*	0		$work/Disk 2\$" <<<"$list" || fail "Disk 2 is plugged in: $list"
e2e_key Escape
xdotool windowunmap "$(e2e_wid "$CATALOGUE")" 2>/dev/null || true

step "the compare window opens the catalogue into the own side"
e2e_raise "$COMPARE"
e2e_click "$COMPARE" 140 150 3 || fail "cannot right-click the own grid"
sleep 0.4
e2e_key Down Down Return  # Doubles, Open the catalogue
sleep 0.5
e2e_click "$COMPARE" 284 348 || fail "cannot press Compare lists"
sleep 0.5
shot compare-catalogue "$COMPARE"

step "Copy to folder... copies what the friend lacks from the disk plugged in"
mkdir -p "$work/stick"
e2e_click "$COMPARE" 140 150 3 || fail "cannot right-click the own grid"
sleep 0.4
e2e_key Down Down Down Return  # Doubles, Open the catalogue, Copy to folder...
e2e_wait_title "Copy to folder" 5 || fail "no folder dialog"
e2e_wait_focus "Copy to folder"
e2e_key ctrl+a
e2e_type "$work/stick"
e2e_key Return
e2e_wait_title "Tunevault" 5 || fail "no question before copying"
sleep 0.3
shot copy-question "Tunevault"
e2e_key Return  # Yes
_e2e_until 10 test -f "$work/stick/Queen/Bohemian Rhapsody.mp3" || fail "nothing was copied"
sleep 0.5
shot copied "Tunevault"
e2e_key Return
cmp "$work/stick/Queen/Bohemian Rhapsody.mp3" "$work/Disk 1/Queen/Bohemian Rhapsody.mp3" || fail "the copy differs"
[ -f "$work/stick/Abba/Gold/01 SOS.mp3" ] || fail "SOS was not copied"
[ ! -e "$work/stick/Abba/Gold/02 Waterloo.mp3" ] || fail "a song the friend has was copied"
[ -z "$(find "$work/stick" -name '.*')" ] || fail "a temporary file was left"
e2e_app_alive || fail "the program ended"
echo "e2e: catalogue and copy passed" >&2
