#!/usr/bin/env bash
# Installs what the editor and its tests need on Debian 12. Safe to run again:
# it asks apt only for the packages that are missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
  qt6-svg-dev qt6-declarative-dev qt6-webengine-dev qt6-webengine-dev-tools qt6-translations-l10n
  qt6-httpserver-dev qt6-websockets-dev
  qtkeychain-qt6-dev libsodium-dev
  libhunspell-dev hunspell-ru hunspell-en-us libxxhash-dev
  gnome-keyring dbus dbus-x11 libsecret-tools libsecret-1-0
  fonts-dejavu
  xvfb xauth xdotool xclip x11-utils imagemagick python3
  librsvg2-bin desktop-file-utils appstream libxml2-utils shared-mime-info dpkg-dev file
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
