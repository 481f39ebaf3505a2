#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program against the test server with demo data.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
PORT=${PORT:-0}
LOG=$(mktemp)
build/testserver/mirvale-testserver --port "$PORT" --demo --data testserver/demo-users.txt >"$LOG" 2>&1 &
SERVER=$!
trap 'kill $SERVER 2>/dev/null; rm -f "$LOG"' EXIT
for _ in $(seq 50); do grep -q '^PORT ' "$LOG" && break; sleep 0.1; done
PORT=$(awk '/^PORT /{print $2; exit}' "$LOG")
if [ -x build/src/link/MirvaleAuto ]; then
    build/src/link/MirvaleAuto
else
    echo "The operator's windows are not built yet: this console run connects, logs in and loads every table."
    # admin's password comes from the demo data file above
    MIRVALE_DEMO_PASSWORD=$(awk '$1=="user" && $2=="admin"{print $3}' testserver/demo-users.txt) \
        build/src/data/mirvale-linkdemo --port "$PORT" --login admin --workstation ARM1
fi
