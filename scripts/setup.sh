#!/usr/bin/env bash
# Installs what building and testing Tunevault needs on Debian 12 or Ubuntu,
# through sudo when not root. Does nothing when everything is there.
set -euo pipefail

packages=(
  g++ clang cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools
  libgtest-dev libbenchmark-dev libclang-rt-dev
  fonts-urw-base35 fonts-dejavu-core fonts-noto-core fonts-noto-cjk
  xvfb xdotool x11-utils x11-apps imagemagick openbox wmctrl
  dpkg-dev file desktop-file-utils appstream bash-completion librsvg2-bin groff-base
  libutf8proc-dev libtag1-dev zlib1g-dev ffmpeg libicu-dev libsqlite3-dev sqlite3 libsimdjson-dev libxxhash-dev
  fd-find bfs hyperfine strace time
  ripgrep  # the find benchmark's peer, beside grep
  chromium
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}" >&2
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
