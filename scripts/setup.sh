#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need,
# or, given package names, just those (scripts/web.sh passes its own).
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libx11-dev libxrandr-dev
  libcurl4-openssl-dev nlohmann-json3-dev libcli11-dev libstb-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev libcpp-httplib-dev
  fonts-vlgothic fonts-dejavu-core
)
[ $# -gt 0 ] && packages=("$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
