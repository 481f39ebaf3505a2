#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the program and the tests need (only the missing ones).
# Prints nothing when everything is installed; apt's own output goes to a log file.
set -euo pipefail
cd "$(dirname "$0")/.."
# Real package names only: dpkg never reports a virtual package as installed.
PACKAGES=(
    build-essential cmake ninja-build g++ pkg-config git
    qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-multimedia-dev qt6-svg-dev
    qt6-webengine-dev-tools libjs-leaflet
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev
    libsystemd-dev tzdata
    xvfb xauth
    # Tahoma's substitute is DejaVu Sans Condensed (fonts-dejavu-extra); Verdana's is DejaVu Sans.
    fontconfig fonts-dejavu-core fonts-dejavu-extra fonts-liberation2 poppler-utils
)
missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
        echo "setup: Debian packages missing (${#missing[@]}): ${missing[*]}" >&2
        echo "setup: installing them needs root, and sudo is not installed." >&2
        echo "setup: run 'bash scripts/setup.sh' once as root (su -c 'bash scripts/setup.sh'), or install" >&2
        echo "setup: sudo, then run this command again." >&2
        exit 1
    fi
    SUDO=(sudo)
fi

LOG_DIR=${BUILD_DIR:-build}
mkdir -p "$LOG_DIR"
LOG="$LOG_DIR/setup-apt.log"
: >"$LOG"
phase() {  # title command...
    local title=$1; shift
    echo "setup: $title"
    if ! "$@" >>"$LOG" 2>&1; then
        echo "setup: failed: $title; the last lines of $LOG:" >&2
        tail -n 20 "$LOG" >&2
        exit 1
    fi
}
echo "setup: installing missing Debian packages (${#missing[@]}; apt output in $LOG): ${missing[*]}"
phase "updating the package lists" "${SUDO[@]}" apt-get update
phase "downloading the packages" "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y --no-install-recommends --download-only "${missing[@]}"
phase "installing the packages" "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y --no-install-recommends "${missing[@]}"
echo "setup: done"
