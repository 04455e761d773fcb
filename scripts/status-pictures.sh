#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the README's pictures of the status box, from the programs as built, under Xvfb: the
# window asks a printer on a pseudo-terminal (tests/support/answering_pty) that is out of
# paper, then one that answers nothing.
#   scripts/status-pictures.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if [ -z "${PICTURES_UNDER_XVFB:-}" ]; then
    PICTURES_UNDER_XVFB=1 exec scripts/with-xvfb.sh bash "$0" "$build"
fi
unset QT_QPA_PLATFORM
work=$(mktemp -d)
far=""
pid=""
trap 'kill $far $pid 2>/dev/null || true; rm -rf "$work"' EXIT

# Waits for a visible window whose title matches $1; prints its id.
find_window() {
    for _ in $(seq 1000); do
        if id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1) && [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.01
    done
    echo "no window $1" >&2
    return 1
}

picture() { # STATE OUTPUT
    "$build/tests/support/answering_pty" "$1" 60 >"$work/path" &
    far=$!
    for _ in $(seq 100); do [ -s "$work/path" ] && break; sleep 0.05; done
    PRINTER_TEST_COM1=$(head -n1 "$work/path") "$build/printer-test" &
    pid=$!
    window=$(find_window '^Printer Test Program V1\.01$')
    xdotool windowfocus --sync "$window"
    xdotool type --delay 20 COM1
    xdotool key alt+s
    box=$(find_window '^Printer Test Program  V1\.01$')
    sleep 0.5 # the first paint
    import -window "$box" "$2"
    echo "wrote $2 ($(identify -format '%wx%h' "$2"))"
    kill "$pid" "$far" 2>/dev/null || true
    wait "$pid" "$far" 2>/dev/null || true
}

picture paper-out docs/status-out-of-paper.png
picture silent docs/status-no-answer.png
