#!/usr/bin/env bash
# Installs the build into a temporary prefix, as `cmake --install --strip`
# does for a user, and checks that the programs, the manual pages, the bash
# completion, the desktop entry, the icons and the AppStream description are
# where desktops and shells look for them, that they are well formed, and
# that the installed programs run.
# Usage: check_install.sh BUILD_DIR GUI(ON|OFF)
set -euo pipefail
build=$1 gui=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/usr

fail() { echo "install check: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" --strip >"$work/install.log" || { cat "$work/install.log" >&2; fail "cmake --install failed"; }

# A stripped program has no symbol table and no debugging sections.
check_stripped() {
  local sections
  sections=$(readelf -S --wide "$1") || fail "$1 is not an ELF file"
  if grep -qE '\.symtab|\.debug_' <<<"$sections"; then fail "$1 is not stripped"; fi
}

# Every option that --help shows is in the manual page too, which groff reads
# without a warning. Options are taken from the roff source, its \- and font
# changes undone.
check_manual() {
  local program=$1 page=$2 source option help=
  if [ "${3-}" != no-help ]; then
    # --help never opens a window; the time limit and the off-screen
    # platform keep a program that did from hanging the check.
    help=$(QT_QPA_PLATFORM=offscreen timeout 20 "$prefix/bin/$program" --help) || fail "$program --help failed"
    grep -q "^Usage: $program " <<<"$help" || fail "$program --help shows no usage"
  fi
  [ -f "$page" ] || fail "${page#"$prefix"/} missing"
  source=$(gzip -dc "$page" | sed 's/\\-/-/g; s/\\f[BIRP]//g') || fail "$page is not gzip-compressed"
  if command -v groff >/dev/null; then
    [ -z "$(gzip -dc "$page" | groff -man -ww -z 2>&1)" ] || fail "groff warns about $page"
  fi
  grep -q "^\.TH ${program^^} 1 " <<<"$source" || fail "$page is not the manual of $program"
  while read -r option; do
    grep -qF -- "$option" <<<"$source" || fail "$program --help shows $option, its manual page does not"
  done < <(grep -oE -- '(^|[[ ,(|])--?[a-z][a-z-]*' <<<"$help" | sed 's/^[^-]*//' | sort -u)
}

# PNG: the signature, then the IHDR chunk whose first two fields are the
# width and the height as 32-bit big-endian numbers.
check_png() {
  local file=$1 size=$2
  [ -f "$file" ] || fail "${file#"$prefix"/} missing"
  [ "$(od -An -tx1 -N8 "$file" | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$file is not a PNG"
  [ "$(od -An -tu1 -j16 -N8 "$file" | tr -s ' ' | sed 's/^ //')" = "0 0 $((size >> 8)) $((size & 255)) 0 0 $((size >> 8)) $((size & 255))" ] ||
    fail "$file is not $size x $size"
}

[ -x "$prefix/bin/tunevault-cli" ] || fail "bin/tunevault-cli missing or not executable"
check_stripped "$prefix/bin/tunevault-cli"
version=$("$prefix/bin/tunevault-cli" --version) || fail "installed tunevault-cli --version failed"
case $version in *2.05*) ;; *) fail "unexpected version text: $version" ;; esac
check_manual tunevault-cli "$prefix/share/man/man1/tunevault-cli.1.gz"

# The completion lies where bash-completion looks, below the prefix, and
# completes the commands, the formats and the options.
completions=share/bash-completion/completions
if pkg-config --exists bash-completion 2>/dev/null; then
  dir=$(pkg-config --variable=completionsdir bash-completion) bc_prefix=$(pkg-config --variable=prefix bash-completion)
  case $dir in "$bc_prefix"/*) completions=${dir#"$bc_prefix"/} ;; esac
fi
completion=$prefix/$completions/tunevault-cli
[ -f "$completion" ] || fail "$completions/tunevault-cli missing"
complete_words() {
  bash --norc --noprofile -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _tunevault_cli; echo "${COMPREPLY[*]}"' \
    _ "$completion" "$@"
}
[ "$(complete_words tunevault-cli "")" = "scan compare find doubles group catalogue give --help --version" ] || fail "completion of the command"
[ "$(complete_words tunevault-cli catalogue "")" = "add list rescan remove export" ] || fail "completion of catalogue"
[ "$(complete_words tunevault-cli scan --format "")" = "list tsv csv json m3u html" ] || fail "completion of scan --format"
[ "$(complete_words tunevault-cli compare --format = "")" = "list tsv csv json html" ] || fail "completion of compare --format="
[ "$(complete_words tunevault-cli compare --f)" = "--friend --friend-output --format" ] || fail "completion of compare's options"
[ "$(complete_words tunevault-cli doubles --format "")" = "tsv csv json html" ] || fail "completion of doubles --format"
[ "$(complete_words tunevault-cli group --p)" = "--person" ] || fail "completion of group's options"

if [ "$gui" = ON ]; then
  [ -x "$prefix/bin/tunevault" ] || fail "bin/tunevault missing or not executable"
  check_stripped "$prefix/bin/tunevault"
  check_manual tunevault "$prefix/share/man/man1/tunevault.1.gz"
  desktop=$prefix/share/applications/tunevault.desktop
  [ -f "$desktop" ] || fail "share/applications/tunevault.desktop missing"
  grep -qx 'Type=Application' "$desktop" || fail "desktop entry is not an application"
  grep -qx 'Exec=tunevault %F' "$desktop" || fail "desktop entry does not start tunevault with the files given"
  grep -qx 'Icon=tunevault' "$desktop" || fail "desktop entry does not name the installed icon"
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "desktop entry does not validate"
  fi
  icons=$prefix/share/icons/hicolor
  for size in 16 32 48 64 128 256; do check_png "$icons/${size}x$size/apps/tunevault.png" "$size"; done
  svg=$icons/scalable/apps/tunevault.svg
  [ -f "$svg" ] || fail "share/icons/hicolor/scalable/apps/tunevault.svg missing"
  grep -q '<svg ' "$svg" || fail "$svg is not an SVG image"
  if command -v rsvg-convert >/dev/null; then
    rsvg-convert --width 48 --height 48 "$svg" --output "$work/icon.png" || fail "$svg does not render"
    check_png "$work/icon.png" 48
  fi
  metainfo=$(find "$prefix/share/metainfo" -name '*.metainfo.xml' 2>/dev/null)
  [ "$(wc -l <<<"$metainfo")" -eq 1 ] && [ -n "$metainfo" ] || fail "not one share/metainfo/*.metainfo.xml"
  grep -q '<launchable type="desktop-id">tunevault.desktop</launchable>' "$metainfo" ||
    fail "the AppStream description does not launch tunevault.desktop"
  [ "$(basename "$metainfo")" = "$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$metainfo").metainfo.xml" ] ||
    fail "$metainfo is not named after its id"
  if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 || { cat "$work/appstream.log" >&2; fail "AppStream description does not validate"; }
  fi
else
  [ ! -e "$prefix/bin/tunevault" ] || fail "bin/tunevault installed by a build without windows"
  [ ! -e "$prefix/share/man/man1/tunevault.1.gz" ] || fail "tunevault's manual installed by a build without windows"
fi
echo "install check: all files in place under $prefix"
