#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program against the test server with its live demo
# data, logged in as the demo administrator: the login dialog is typed in from the demo users file.
#   LOGIN=operator bash scripts/run.sh     another demo user (admin, operator, system)
#   WORKSTATION=ARM2 bash scripts/run.sh   another demo workstation
#   RUN_SECONDS=N bash scripts/run.sh      without a display: end after N s (0: run until Ctrl+C)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
LOGIN=${LOGIN:-admin}
WORKSTATION=${WORKSTATION:-ARM1}
LOG=$(mktemp)
build/testserver/mirvale-testserver --port "${PORT:-0}" --data testserver/demo-users.txt >"$LOG" 2>&1 &
SERVER=$!
trap 'kill $SERVER 2>/dev/null; rm -f "$LOG"' EXIT
for _ in $(seq 50); do grep -q '^PORT ' "$LOG" && break; sleep 0.1; done
PORT=$(awk '/^PORT /{print $2; exit}' "$LOG")
[ -n "$PORT" ] || { echo "the test server did not start:"; cat "$LOG"; exit 1; }

# A configuration of the demo's own, so that a real one under ~/.config stays untouched.
CONFIG=build/demo-config
mkdir -p -m 0700 "$CONFIG"
printf '[COMMON]\nPort=%s\n[CLIENT]\nServer=127.0.0.1\nCompName=%s\n' "$PORT" "$WORKSTATION" \
    >"$CONFIG/MirvaleAuto.ini"
chmod 0600 "$CONFIG/MirvaleAuto.ini"
PASSWORD=$(awk -v u="$LOGIN" '$1=="user" && $2==u {print $3}' testserver/demo-users.txt)
[ -n "$PASSWORD" ] || { echo "no demo user $LOGIN in testserver/demo-users.txt"; exit 1; }

export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:-} $([ "$(id -u)" = 0 ] && echo --no-sandbox)"
run() {
    MIRVALE_CONFIG_DIR="$PWD/$CONFIG" MIRVALE_DEMO_LOGIN="$LOGIN" MIRVALE_DEMO_PASSWORD="$PASSWORD" \
        build/src/app/MirvaleAuto "$@"
}
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    run "$@"
    exit
fi
# Without a display nobody sees the window; without a terminal nobody can end it either, so such a run
# (an install check, a script) is bounded: RUN_SECONDS, 60 by default, 0 for no bound.
if [ -t 0 ]; then
    RUN_SECONDS=${RUN_SECONDS:-0}
else
    RUN_SECONDS=${RUN_SECONDS:-60}
fi
export MIRVALE_CONFIG_DIR="$PWD/$CONFIG" MIRVALE_DEMO_LOGIN="$LOGIN" MIRVALE_DEMO_PASSWORD="$PASSWORD"
if [ "$RUN_SECONDS" = 0 ]; then
    echo "No display: the program runs under a private Xvfb; end it with Ctrl+C."
    bash tests/map/with-display.sh build/src/app/MirvaleAuto "$@"
    exit
fi
echo "No display and no terminal: the program runs under a private Xvfb for $RUN_SECONDS s."
rc=0
bash tests/map/with-display.sh timeout "$RUN_SECONDS" build/src/app/MirvaleAuto "$@" || rc=$?
if [ "$rc" -eq 124 ]; then
    echo "The program ran for $RUN_SECONDS s and was ended."
    exit 0
fi
exit "$rc"
