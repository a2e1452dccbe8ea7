#!/usr/bin/env bash
# Installs what spooltab needs on Debian 12 (as root, or through sudo) and
# configures a build folder. Usage: scripts/setup.sh BUILD_DIR [cmake options]
set -euo pipefail

# Building, testing and the fuzzers; Qt's Italian texts; checking the install
# tree and the Debian package (desktop-file-utils, appstream, dpkg-dev, file),
# and the file type a desktop gives a spool (shared-mime-info, xdg-utils,
# libglib2.0-bin for gio); drawing the icons (librsvg2-bin); the Unicode names
# of characters (libicu-dev).
packages=(cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools libgl-dev libx11-dev libbenchmark-dev
          fonts-liberation fonts-symbola python3 xvfb xauth xdotool x11-utils imagemagick clang libclang-rt-dev ccache
          qt6-translations-l10n desktop-file-utils appstream dpkg-dev file librsvg2-bin libicu-dev
          shared-mime-info xdg-utils libglib2.0-bin)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$1"; shift
cmake -S "$root" -B "$build" -G Ninja "$@" >/dev/null
