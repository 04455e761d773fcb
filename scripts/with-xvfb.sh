#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a command under an X server of its own and returns the command's status. Xvfb picks a
# free display number itself (-displayfd), so several of these may start at once: xvfb-run -a
# guesses a number from the lock files, and two runs starting together can take the same one.
#   scripts/with-xvfb.sh [--screen WxHxD] COMMAND [ARG...]
set -euo pipefail
screen=1024x768x24
if [ "${1:-}" = "--screen" ]; then
    screen=$2
    shift 2
fi
dir=$(mktemp -d /tmp/with-xvfb-XXXXXX)
server=""
cleanup() {
    [ -z "$server" ] || { kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; }
    rm -rf "$dir"
}
trap cleanup EXIT
# -noreset: by default the server resets when its last client leaves, and a program that
# connects during the reset is refused ("could not connect to display"); one program after
# another (a benchmark, a test that starts the window several times) would now and then meet it.
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/log" &
server=$!
# Xvfb writes the number once it takes connections.
for _ in $(seq 200); do
    grep -q '^[0-9]' "$dir/display" 2>/dev/null && break
    kill -0 "$server" 2>/dev/null || { cat "$dir/log" >&2; exit 1; }
    sleep 0.05
done
grep -q '^[0-9]' "$dir/display" || { echo "Xvfb did not start" >&2; cat "$dir/log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$dir/display")"
unset XAUTHORITY
status=0
"$@" || status=$?
exit "$status"
