#!/usr/bin/env bash
# Runs a map test with an X display for Qt WebEngine: the one we have, or a private Xvfb started for
# this run and stopped after it. Without either, the tests are told so and skip themselves.
set -u
if [ -n "${DISPLAY:-}" ]; then
    exec "$@"
fi
if ! command -v Xvfb >/dev/null 2>&1; then
    export MIRVALE_MAP_NO_DISPLAY="no X display and no Xvfb (package xvfb)"
    export QT_QPA_PLATFORM=offscreen
    exec "$@"
fi
dir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" 2>"$dir/log" &
xvfb=$!
for _ in $(seq 200); do
    [ -s "$dir/display" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.05
done
if [ ! -s "$dir/display" ]; then
    kill "$xvfb" 2>/dev/null
    export MIRVALE_MAP_NO_DISPLAY="Xvfb did not start: $(head -c 300 "$dir/log")"
    export QT_QPA_PLATFORM=offscreen
    rm -rf "$dir"
    exec "$@"
fi
export DISPLAY=":$(head -n1 "$dir/display")"
"$@"
rc=$?
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
rm -rf "$dir"
exit $rc
