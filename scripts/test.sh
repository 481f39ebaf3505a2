#!/usr/bin/env bash
# Installs what is missing, builds, runs every test, then the fuzz targets for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
JOBS=$(nproc)
(cd build && ctest --output-on-failure -j "$JOBS" --timeout 300)
bash scripts/fuzz.sh
