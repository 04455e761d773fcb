#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The start-up yardstick on an X server of its own: a window's start is timed and its memory
# read; a program that cannot start or ends before any window is said to have done so at once,
# not after the 20 s the wait allows, and nothing is printed on standard output then.
#   map_watch_test.sh MAP_WATCH BARE_WINDOW
set -euo pipefail
if [ -z "${MAP_WATCH_UNDER_XVFB:-}" ]; then
    MAP_WATCH_UNDER_XVFB=1 exec "$(dirname "$0")/../scripts/with-xvfb.sh" bash "$0" "$@"
fi
map_watch=$1
bare_window=$2
status=0
fail() { echo "FAIL: $*"; status=1; }

out=$("$map_watch" "$bare_window" "Bare Qt Window") || fail "a window: status $?"
[[ "$out" =~ ^[0-9]+\.[0-9]\ [0-9]+$ ]] || fail "a window: printed '$out'"

# Each case: program, the words standard error must hold.
while IFS='|' read -r program words; do
    started=$SECONDS
    set +e
    out=$("$map_watch" "$program" "Never" 2>"${TMPDIR:-/tmp}/map_watch_err.$$")
    code=$?
    set -e
    err=$(cat "${TMPDIR:-/tmp}/map_watch_err.$$")
    rm -f "${TMPDIR:-/tmp}/map_watch_err.$$"
    [ "$code" = 1 ] || fail "$program: status $code"
    [ -z "$out" ] || fail "$program: printed '$out'"
    [[ "$err" == *"$words"* ]] || fail "$program: said '$err'"
    ((SECONDS - started < 10)) || fail "$program: took $((SECONDS - started)) s"
done <<CASES
/nonexistent/program|ended (status 127) before its window was mapped
$(type -P false)|ended (status 1) before its window was mapped
CASES
exit "$status"
