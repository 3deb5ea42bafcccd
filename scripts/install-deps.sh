#!/usr/bin/env bash
# Installs the Debian packages the project builds, runs and tests with.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config clang-format
  qt6-base-dev qt6-svg-dev qt6-tools-dev qt6-tools-dev-tools
  qcoro-qt6-dev qtkeychain-qt6-dev libqscintilla2-qt6-dev nlohmann-json3-dev libicu-dev libgtest-dev libgmock-dev libgl-dev
  fonts-material-design-icons-iconfont fonts-dejavu-core fonts-roboto-unhinted fonts-noto-color-emoji
  gnome-keyring dbus dbus-x11 libsecret-tools xvfb xauth
  libxcb1-dev  # the start-up benchmark watches the X display for mapped windows
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
