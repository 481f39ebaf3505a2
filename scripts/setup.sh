#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need (only the missing ones).
set -euo pipefail
PACKAGES=(
    build-essential cmake ninja-build g++ pkg-config git
    qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-multimedia-dev libqt6svg6-dev
    qt6-webengine-dev-tools libjs-leaflet
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev
    libsystemd-dev tzdata
    xvfb xauth fonts-dejavu-core fonts-liberation2 poppler-utils
)
missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    echo "Installing: ${missing[*]}"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
