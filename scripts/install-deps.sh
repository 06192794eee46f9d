#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test.
# Packages already present are skipped, so a second run is quick and offline.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    libsqlite3-dev libprotobuf-dev protobuf-compiler libjsoncpp-dev
    zlib1g-dev libpng-dev libcurl4-openssl-dev libssl-dev
    qt6-base-dev fonts-dejavu-core p7zip-full locales poppler-utils
    libpugixml-dev
    libxml2-utils
    libasound2-dev
    libcsv-dev
    clang libclang-rt-14-dev
    lld
)

# The locales the tests switch to: one with a decimal comma and the 24-hour clock (number
# conversions, dates), one with the 12-hour clock (times of day in the views).
test_locales=("de_DE.UTF-8" "en_US.UTF-8")

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

has_locale() {
    local name=${1%%.*}
    locale -a 2>/dev/null | grep -qix "${name}\.utf-\?8"
}

# Generates the test locales that are missing (Debian's locales package).
generate_test_locales() {
    local missing=0
    for wanted in "${test_locales[@]}"; do
        has_locale "$wanted" && continue
        missing=1
        if ! grep -q "^${wanted} UTF-8" /etc/locale.gen 2>/dev/null; then
            if grep -q "^# *${wanted} UTF-8" /etc/locale.gen 2>/dev/null; then
                $sudo sed -i "s/^# *\(${wanted} UTF-8\)/\1/" /etc/locale.gen
            else
                echo "${wanted} UTF-8" | $sudo tee -a /etc/locale.gen >/dev/null
            fi
        fi
    done
    [ "$missing" -eq 0 ] && return 0
    echo "Generating the locales ${test_locales[*]}"
    $sudo locale-gen >/dev/null
}

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -ne 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
generate_test_locales
