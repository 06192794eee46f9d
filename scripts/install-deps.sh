#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test.
# Packages already present are skipped, so a second run is quick and offline.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    libsqlite3-dev libprotobuf-dev protobuf-compiler libjsoncpp-dev
    zlib1g-dev libpng-dev libcurl4-openssl-dev libssl-dev
    qt6-base-dev p7zip-full
    libpugixml-dev
    clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
