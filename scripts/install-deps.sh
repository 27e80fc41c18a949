#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-ttf-dev fonts-dejavu-core
  libpng-dev zlib1g-dev liblzma-dev
  libvorbisidec-dev libvorbis-dev libogg-dev
  libcurl4-openssl-dev curl
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev
  librsvg2-dev libcairo2-dev libimagequant-dev libfreetype-dev
  python3 python3-pil
  xvfb x11-apps
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "Missing packages: ${missing[*]}"
    echo "Run as root: apt-get update && apt-get install -y ${missing[*]}"
    exit 1
  fi
  as_root=(sudo)
fi

echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
