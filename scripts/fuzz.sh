#!/usr/bin/env bash
# Builds the fuzz targets with clang and the sanitizers and runs each for FUZZ_SECONDS when it is set,
# else for the seconds in fuzz/<target>.seconds, else 60.
set -euo pipefail
cd "$(dirname "$0")/.."
FUZZ_DIR=build-fuzz
[ -f fuzz/CMakeLists.txt ] && grep -q add_executable fuzz/CMakeLists.txt || { echo "no fuzz targets"; exit 0; }
CC=clang CXX=clang++ cmake -S . -B "$FUZZ_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMIRVALE_BUILD_TESTS=OFF -DMIRVALE_BUILD_FUZZ=ON >/dev/null
ninja -C "$FUZZ_DIR" fuzz_targets
for target in "$FUZZ_DIR"/fuzz/fuzz_*; do
    [ -f "$target" ] && [ -x "$target" ] || continue
    name=$(basename "$target")
    corpus="$FUZZ_DIR/corpus/$name"
    mkdir -p "$corpus"
    seeds="fuzz/corpus/$name"
    [ -d "$seeds" ] || seeds=""
    seconds=60
    [ -f "fuzz/$name.seconds" ] && seconds=$(cat "fuzz/$name.seconds")
    seconds=${FUZZ_SECONDS:-$seconds}
    echo "fuzzing $name for ${seconds}s"
    # Known crashers are replayed first; then a bounded run. Any crash, sanitizer report or leak fails.
    mapfile -t crashers < <(find "fuzz/regressions/$name" -type f ! -name '.*' 2>/dev/null | sort)
    if [ ${#crashers[@]} -gt 0 ]; then
        "$target" "${crashers[@]}"
    fi
    "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$FUZZ_DIR/" "$corpus" $seeds 2>&1 | tail -n 3
    test "${PIPESTATUS[0]}" -eq 0
done
