#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program against the test server with demo data.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
if [ -x build/src/link/MirvaleAuto ] && [ -x build/testserver/mirvale-testserver ]; then
    PORT=${PORT:-9008}
    build/testserver/mirvale-testserver --port "$PORT" --demo &
    SERVER=$!
    trap 'kill $SERVER 2>/dev/null' EXIT
    sleep 0.5
    build/src/link/MirvaleAuto
else
    echo "The client is not built yet: showing the test suite of what exists instead."
    (cd build && ctest --output-on-failure -j "$(nproc)")
fi
