#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Mirvo need.
# Does nothing when they are all there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libx11-dev libxi-dev libpng-dev libjpeg-dev libfreetype-dev zlib1g-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev libpugixml-dev libexpat1-dev
  g++-multilib clang libclang-rt-14-dev xvfb valgrind
  libsndfile1-dev libxtst6
  libepoxy-dev libgl1-mesa-dri libegl-mesa0
  libssl-dev openssl
  libxxhash-dev
  xdg-utils
  libstb-dev
  fonts-dejavu-core libsdl2-ttf-dev
  python3
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
