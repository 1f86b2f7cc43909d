#!/usr/bin/env bash
# Installs the Debian packages Pocket Leap needs. Safe to run again.
#
#   tools/install-deps.sh              what building and playing the game needs
#   tools/install-deps.sh --tests      and GoogleTest, cpp-httplib, Google Benchmark, Xvfb and Tiled (the test suite)
#   tools/install-deps.sh --fuzz       and clang with its fuzzing runtime (tools/fuzz.sh)
#   tools/install-deps.sh --analytics  and the ClickHouse server and client (tools/analytics-up.sh)
#   tools/install-deps.sh --all        all of them (CI)
set -euo pipefail
game=(
  build-essential cmake pkg-config git binutils dpkg-dev
  libbox2d-dev libsqlite3-dev libcurl4-openssl-dev nlohmann-json3-dev libtweeny-dev libglm-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libsdl2-image-dev fonts-dejavu-core
  python3
)
tests=(libgtest-dev libgmock-dev googletest libcpp-httplib-dev libbenchmark-dev xvfb xauth curl tiled)
fuzz=(clang libclang-rt-14-dev)
analytics=(clickhouse-server clickhouse-client curl)

packages=("${game[@]}")
for arg in "$@"; do
  case "$arg" in
    --tests) packages+=("${tests[@]}") ;;
    --fuzz) packages+=("${fuzz[@]}") ;;
    --analytics) packages+=("${analytics[@]}") ;;
    --all) packages+=("${tests[@]}" "${fuzz[@]}" "${analytics[@]}") ;;
    *) sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//' >&2; echo "install-deps: unknown option $arg" >&2; exit 2 ;;
  esac
done
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi
# Each package once (curl is in two groups).
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | awk '!seen[$0]++')
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
