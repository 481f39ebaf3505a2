#!/usr/bin/env bash
# Builds the fuzz targets with clang and the sanitizers; for each target, replays the kept inputs
# (fuzz/regressions/<target>) and then fuzzes for FUZZ_SECONDS when it is set, else for the seconds
# in fuzz/<target>.seconds, else 60.
# libFuzzer's own output goes to build-fuzz/<target>.*.log; it is shown only when a phase fails.
set -euo pipefail
cd "$(dirname "$0")/.."
FUZZ_DIR=build-fuzz
[ -f fuzz/CMakeLists.txt ] && grep -q add_executable fuzz/CMakeLists.txt || { echo "fuzz: no targets"; exit 0; }
echo "fuzz: building the fuzz targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer)"
CC=clang CXX=clang++ cmake -S . -B "$FUZZ_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMIRVALE_BUILD_TESTS=OFF -DMIRVALE_BUILD_FUZZ=ON >/dev/null
ninja -C "$FUZZ_DIR" --quiet fuzz_targets
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

fail() {  # log
    echo "fuzz: FAILED; the end of $1:" >&2
    tail -n 40 "$1" >&2
    exit 1
}
for target in "$FUZZ_DIR"/fuzz/fuzz_*; do
    [ -f "$target" ] && [ -x "$target" ] || continue
    name=$(basename "$target")
    corpus="$FUZZ_DIR/corpus/$name"
    mkdir -p "$corpus"
    seeds="fuzz/corpus/$name"
    [ -d "$seeds" ] || seeds=""

    # Inputs that once failed are run once each, as a test; this is not fuzzing.
    mapfile -t kept < <(find "fuzz/regressions/$name" -type f ! -name '.*' 2>/dev/null | sort)
    if [ ${#kept[@]} -gt 0 ]; then
        log="$FUZZ_DIR/$name.replay.log"
        echo "fuzz: $name: replaying ${#kept[@]} kept inputs"
        "$target" "${kept[@]}" >"$log" 2>&1 || fail "$log"
    fi

    seconds=60
    [ -f "fuzz/$name.seconds" ] && seconds=$(cat "fuzz/$name.seconds")
    seconds=${FUZZ_SECONDS:-$seconds}
    log="$FUZZ_DIR/$name.fuzz.log"
    echo "fuzz: $name: fuzzing for $seconds s"
    "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$FUZZ_DIR/" "$corpus" $seeds >"$log" 2>&1 || fail "$log"
    runs=$(grep -Eo 'Done [0-9]+ runs' "$log" | tail -1 | grep -Eo '[0-9]+' || echo "?")
    echo "fuzz: $name: $runs inputs run, no crash, sanitizer report or leak"
done
