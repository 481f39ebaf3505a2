#!/usr/bin/env bash
# Installs what is missing, builds, runs the fuzz targets for a bounded time, then every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
bash scripts/fuzz.sh
JOBS=$(nproc)
(cd build && ctest --output-on-failure -j "$JOBS" --timeout 300)
