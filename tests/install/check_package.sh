#!/usr/bin/env bash
# Makes the .deb with CPack and checks what it holds and what it declares:
# the programs, the desktop entry and the icon under /usr, and the Debian
# packages the programs need (found by dpkg-shlibdeps), Qt's platform plugins
# among them. Exits 77 (skipped) where the Debian tools are not installed.
# Usage: check_package.sh BUILD_DIR GUI(ON|OFF)
set -euo pipefail
build=$1 gui=$2
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "package check: $tool not installed, skipped"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "package check: $*" >&2; exit 1; }

cpack -G DEB -B "$work" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(find "$work" -maxdepth 1 -name 'tunevault_*.deb' | head -1)
[ -n "$deb" ] || { cat "$work/cpack.log" >&2; fail "no tunevault_*.deb made"; }
echo "package check: made $(basename "$deb")"

[ "$(dpkg-deb -f "$deb" Package)" = tunevault ] || fail "package name is not tunevault"
depends=$(dpkg-deb -f "$deb" Depends)
echo "package check: Depends: $depends"
contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')

want_depends=(libc6 libstdc++6)
want_files=(./usr/bin/tunevault-cli)
if [ "$gui" = ON ]; then
  want_depends+=(libqt6widgets6 libqt6core6 qt6-qpa-plugins)
  want_files+=(./usr/bin/tunevault ./usr/share/applications/tunevault.desktop
    ./usr/share/icons/hicolor/32x32/apps/tunevault.png)
fi
# One package name a line, versions and alternatives' bars cut off.
depend_names=$(tr ',|' '\n' <<<"$depends" | sed 's/(.*//; s/^ *//; s/ *$//')
for d in "${want_depends[@]}"; do
  grep -qxF -- "$d" <<<"$depend_names" || fail "Depends does not declare $d"
done
for f in "${want_files[@]}"; do
  grep -qx -- "$f" <<<"$contents" || fail "package does not hold $f"
done
echo "package check: contents and dependencies as expected"
