#!/usr/bin/env bash
# Builds the unit tests of the store, domain, link and platform layers with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/ and runs them with leak checking. Any report fails.
set -euo pipefail
cd "$(dirname "$0")/.."
ASAN_DIR=${ASAN_DIR:-build-asan}
LAYERS='store|domain|link|platform'
FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
echo "sanitize: building the $LAYERS tests with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B "$ASAN_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="$FLAGS" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
mapfile -t targets < <(ninja -C "$ASAN_DIR" -t targets all \
    | sed -nE "s/^(test_($LAYERS)_[A-Za-z0-9_]+): .*/\1/p" | grep -v "_autogen" | sort -u)
[ ${#targets[@]} -gt 0 ] || { echo "sanitize: no test targets found" >&2; exit 1; }
ninja -C "$ASAN_DIR" --quiet ${JOBS:+-j "$JOBS"} "${targets[@]}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
# The system font library keeps caches for the life of the process; those are not our leaks.
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
log="$ASAN_DIR/ctest.log"
echo "sanitize: running ${#targets[@]} test programs (output in $log)"
if ! (cd "$ASAN_DIR" && ctest -L "^($LAYERS)\$" --output-on-failure -j "${JOBS:-$(nproc)}" \
        --timeout 600) >"$log" 2>&1; then
    grep -E '^[0-9]+% tests passed|\(Failed\)|\(SEGFAULT\)|\(Subprocess aborted\)|\(Timeout\)' "$log" >&2 || true
    echo "sanitize: FAILED; see $log" >&2
    exit 1
fi
echo "sanitize: $(grep -Eo '[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -1 \
    | sed 's/tests passed/of the sanitized tests passed/')"
