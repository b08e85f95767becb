#!/usr/bin/env bash
# Installs every Debian package Shopvale needs to build, play and test. Safe to run twice.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-dev
  libsdl2-dev libglew-dev libgl-dev libgl1-mesa-dri mesa-utils
  libimgui-dev
  libbullet-dev
  librecast-dev
  libasio-dev
  nlohmann-json3-dev
  libfmt-dev libspdlog-dev
  libglm-dev
  libstb-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth libxtst6
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${packages[@]}"
