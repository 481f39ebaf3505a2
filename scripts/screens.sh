#!/usr/bin/env bash
# Renders every dialog offscreen to PNG under build/screens (or $BUILD_DIR/screens), without a server.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
ninja -C "$BUILD_DIR" mirvale-dialog-screens >/dev/null
QT_QPA_PLATFORM=offscreen TZ=${TZ:-UTC} "$BUILD_DIR/tests/ui/mirvale-dialog-screens" "$BUILD_DIR/screens"
