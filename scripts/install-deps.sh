#!/usr/bin/env bash
# Installs the Debian packages that building and testing the game need.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libgtest-dev libbenchmark-dev
  nlohmann-json3-dev libcli11-dev
  mono-mcs mono-runtime
  python3-pil
  clang libclang-rt-14-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev
  fonts-dejavu-core fonts-wqy-microhei
  xvfb xauth xdotool
  libcurl4-openssl-dev
  libsqlite3-dev libssl-dev libpq-dev libhiredis-dev libboost-dev libcpp-httplib-dev
  postgresql redis-server redis-tools
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
