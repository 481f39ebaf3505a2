#!/usr/bin/env bash
# Installs what is missing, builds, runs the fuzz targets for a bounded time and the lower layers'
# unit tests under the sanitizers, then every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
bash scripts/fuzz.sh
bash scripts/sanitize.sh
JOBS=$(nproc)
(cd build && ctest --output-on-failure -j "$JOBS" --timeout 300)
