#!/usr/bin/env bash
# Makes the .deb with CPack and checks what it holds and what it declares:
# the stripped programs, their manual pages, the bash completion, the desktop
# entry, the icons and the AppStream description under /usr; the Debian
# packages the programs need (found by dpkg-shlibdeps), Qt's platform plugins
# among them; and a CJK font among the recommended packages. Exits 77
# (skipped) where the Debian tools are not installed.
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

want_depends=(libc6 libstdc++6 libtag1v5 libutf8proc2 libsqlite3-0)  # names from tags, loose match, the scan cache and the catalogue
want_recommends=()
want_files=(./usr/bin/tunevault-cli ./usr/share/man/man1/tunevault-cli.1.gz
  ./usr/share/bash-completion/completions/tunevault-cli)
if [ "$gui" = ON ]; then
  want_depends+=(libqt6widgets6 libqt6core6 qt6-qpa-plugins)
  want_recommends+=(fonts-noto-core fonts-noto-cjk)
  want_files+=(./usr/bin/tunevault ./usr/share/man/man1/tunevault.1.gz ./usr/share/applications/tunevault.desktop
    ./usr/share/icons/hicolor/scalable/apps/tunevault.svg)
  for size in 16 32 48 64 128 256; do want_files+=("./usr/share/icons/hicolor/${size}x$size/apps/tunevault.png"); done
  grep -qE '^\./usr/share/metainfo/[^/]+\.metainfo\.xml$' <<<"$contents" || fail "package holds no AppStream description"
fi
recommends=$(dpkg-deb -f "$deb" Recommends)
for r in "${want_recommends[@]}"; do
  grep -qxF -- "$r" <<<"$(tr ',|' '\n' <<<"$recommends" | sed 's/(.*//; s/^ *//; s/ *$//')" ||
    fail "Recommends does not name $r"
done
# One package name a line, versions and alternatives' bars cut off.
depend_names=$(tr ',|' '\n' <<<"$depends" | sed 's/(.*//; s/^ *//; s/ *$//')
for d in "${want_depends[@]}"; do
  grep -qxF -- "$d" <<<"$depend_names" || fail "Depends does not declare $d"
done
for f in "${want_files[@]}"; do
  grep -qx -- "$f" <<<"$contents" || fail "package does not hold $f"
done
# The programs as packaged carry no symbol table and no debugging sections.
dpkg-deb -x "$deb" "$work/root"
for program in "$work"/root/usr/bin/*; do
  sections=$(readelf -S --wide "$program") || fail "$program is not an ELF file"
  if grep -qE '\.symtab|\.debug_' <<<"$sections"; then fail "${program#"$work/root"} is not stripped"; fi
done
echo "package check: contents and dependencies as expected"
