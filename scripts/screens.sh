#!/usr/bin/env bash
# Renders every dialog offscreen to PNG under build/screens (or $BUILD_DIR/screens), without a server,
# then the main window.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
ninja -C "$BUILD_DIR" mirvale-dialog-screens >/dev/null
QT_QPA_PLATFORM=offscreen TZ=${TZ:-UTC} "$BUILD_DIR/tests/ui/mirvale-dialog-screens" "$BUILD_DIR/screens"
# The main window after a real start against the in-process test server, with the map under a display.
ninja -C "$BUILD_DIR" mirvale-program-screens >/dev/null
QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:-} $([ "$(id -u)" = 0 ] && echo --no-sandbox)" TZ=${TZ:-UTC} \
    bash tests/map/with-display.sh "$BUILD_DIR/tests/app/mirvale-program-screens" "$BUILD_DIR/screens/main.png" 8
