#!/usr/bin/env bash
# Checks for the Debian packages the build needs and installs the missing ones.
# As root it runs apt-get; otherwise it prints the command to run and fails.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config python3
  libbullet-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libepoxy-dev libegl-dev
  libstb-dev libglm-dev nlohmann-json3-dev libsqlite3-dev libcurl4-openssl-dev
  libgtest-dev libgmock-dev libcpp-httplib-dev
  fonts-dejavu-core fonts-cherrybomb
  libegl-mesa0 libgl1-mesa-dri
)
if [[ "${1:-}" == "--content" ]]; then
  packages+=(python3 python3-jsonschema)
fi
if [[ "${1:-}" == "--difficulty" ]]; then
  packages+=(python3 python3-matplotlib)
fi
if [[ "${1:-}" == "--bench" ]]; then
  packages+=(libbenchmark-dev libcgal-dev libboost-dev python3 time xvfb xauth)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [[ ${#missing[@]} -eq 0 ]]; then
  exit 0
fi

if [[ $(id -u) -eq 0 ]]; then
  echo "Installing missing packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
else
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
