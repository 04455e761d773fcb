#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the README's pictures of the status box, from the programs as built, under Xvfb: the
# window asks a printer on a pseudo-terminal (tests/support/answering_pty) that is out of
# paper, then one that answers nothing. With --virtual-printer the printer is virtual-printer
# (--paper out, then --silent) and the pictures go to OUT_DIR (default docs).
#   scripts/status-pictures.sh [--virtual-printer] [BUILD_DIR [OUT_DIR]]
set -euo pipefail
virtual=""
if [ "${1:-}" = "--virtual-printer" ]; then
    virtual=--virtual-printer
    shift
fi
cd "$(dirname "$0")/.."
build=${1:-build}
out=${2:-docs}
if [ -z "${PICTURES_UNDER_XVFB:-}" ]; then
    PICTURES_UNDER_XVFB=1 exec scripts/with-xvfb.sh bash "$0" $virtual "$build" "$out"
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

# Starts the printer in STATE (paper-out or silent); its port's path goes to $work/path.
start_printer() {
    if [ -n "$virtual" ]; then
        local option=(--paper out)
        [ "$1" = silent ] && option=(--silent)
        rm -f "$work/printer"
        "$build/virtual-printer" --link "$work/printer" "${option[@]}" >/dev/null </dev/null &
        far=$!
        for _ in $(seq 100); do [ -L "$work/printer" ] && break; sleep 0.05; done
        echo "$work/printer" >"$work/path"
    else
        "$build/tests/support/answering_pty" "$1" 60 >"$work/path" &
        far=$!
        for _ in $(seq 100); do [ -s "$work/path" ] && break; sleep 0.05; done
    fi
}

picture() { # STATE OUTPUT
    start_printer "$1"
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

mkdir -p "$out"
picture paper-out "$out/status-out-of-paper.png"
picture silent "$out/status-no-answer.png"
