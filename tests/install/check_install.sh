#!/usr/bin/env bash
# Installs the build into a temporary prefix, as `cmake --install` does for a
# user, and checks that the programs, the desktop entry and the icon are where
# desktops look for them and that the installed programs run.
# Usage: check_install.sh BUILD_DIR GUI(ON|OFF)
set -euo pipefail
build=$1 gui=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/usr

fail() { echo "install check: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log" >&2; fail "cmake --install failed"; }

[ -x "$prefix/bin/tunevault-cli" ] || fail "bin/tunevault-cli missing or not executable"
version=$("$prefix/bin/tunevault-cli" --version) || fail "installed tunevault-cli --version failed"
case $version in *2.05*) ;; *) fail "unexpected version text: $version" ;; esac

if [ "$gui" = ON ]; then
  [ -x "$prefix/bin/tunevault" ] || fail "bin/tunevault missing or not executable"
  desktop=$prefix/share/applications/tunevault.desktop
  icon=$prefix/share/icons/hicolor/32x32/apps/tunevault.png
  [ -f "$desktop" ] || fail "share/applications/tunevault.desktop missing"
  [ -f "$icon" ] || fail "share/icons/hicolor/32x32/apps/tunevault.png missing"
  grep -qx 'Type=Application' "$desktop" || fail "desktop entry is not an application"
  grep -qx 'Exec=tunevault %F' "$desktop" || fail "desktop entry does not start tunevault with the files given"
  grep -qx 'Icon=tunevault' "$desktop" || fail "desktop entry does not name the installed icon"
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "desktop entry does not validate"
  fi
  # A PNG: the signature, then the IHDR chunk whose first two fields are the
  # width and the height as 32-bit big-endian numbers.
  [ "$(od -An -tx1 -N8 "$icon" | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "icon is not a PNG"
  [ "$(od -An -tu1 -j16 -N8 "$icon" | tr -s ' ' | sed 's/^ //')" = "0 0 0 32 0 0 0 32" ] || fail "icon is not 32 x 32"
else
  [ ! -e "$prefix/bin/tunevault" ] || fail "bin/tunevault installed by a build without windows"
fi
echo "install check: all files in place under $prefix"
