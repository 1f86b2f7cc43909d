#!/usr/bin/env bash
# Installs every Debian package Pocket Leap needs to build, test and run. Safe to run again.
set -euo pipefail
packages=(
  build-essential cmake pkg-config git
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libbox2d-dev libsqlite3-dev libcurl4-openssl-dev nlohmann-json3-dev libtweeny-dev libglm-dev
  libcpp-httplib-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev
  clickhouse-server clickhouse-client
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libsdl2-image-dev fonts-dejavu-core
  python3
  xvfb xauth
  tiled
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
