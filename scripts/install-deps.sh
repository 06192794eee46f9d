#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test.
# Packages already present are skipped, so a second run is quick and offline.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    libsqlite3-dev libprotobuf-dev protobuf-compiler libjsoncpp-dev
    zlib1g-dev libpng-dev libcurl4-openssl-dev libssl-dev
    qt6-base-dev fonts-dejavu-core p7zip-full locales
    libpugixml-dev
    clang libclang-rt-14-dev
)

# The locale with a decimal comma that the number conversion tests switch to.
comma_locale="de_DE.UTF-8"

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

has_comma_locale() {
    locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'
}

# Generates the comma locale when it is missing (Debian's locales package).
generate_comma_locale() {
    has_comma_locale && return 0
    if ! grep -q "^${comma_locale} UTF-8" /etc/locale.gen 2>/dev/null; then
        if grep -q "^# *${comma_locale} UTF-8" /etc/locale.gen 2>/dev/null; then
            $sudo sed -i "s/^# *\(${comma_locale} UTF-8\)/\1/" /etc/locale.gen
        else
            echo "${comma_locale} UTF-8" | $sudo tee -a /etc/locale.gen >/dev/null
        fi
    fi
    echo "Generating the ${comma_locale} locale"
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
generate_comma_locale
