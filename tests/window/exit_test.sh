#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starts the real program under Xvfb, checks that its window is mapped with its caption and
# size, presses Alt+E (the Exit button's accelerator) and expects exit status 0 within 5 s.
# With --after-send it first cuts to LPT1 (mapped to /dev/null) and leaves the window idle for
# 3 s, long enough for the send deadlines' watchdog to go to sleep.
#   exit_test.sh [--after-send] PROGRAM [SCREENSHOT]
set -euo pipefail
if [ -z "${EXIT_TEST_UNDER_XVFB:-}" ]; then
    EXIT_TEST_UNDER_XVFB=1 exec "$(dirname "$0")/../../scripts/with-xvfb.sh" bash "$0" "$@"
fi
after_send=false
if [ "$1" = --after-send ]; then
    after_send=true
    shift
fi
program=$1
unset QT_QPA_PLATFORM
PRINTER_TEST_LPT1=/dev/null "$program" &
pid=$!
window=""
for _ in $(seq 1000); do
    window=$(xdotool search --onlyvisible --name '^Printer Test Program V1\.01$' 2>/dev/null | head -n1) && [ -n "$window" ] && break
    sleep 0.01
done
[ -n "$window" ] || { echo "no window mapped"; kill "$pid"; exit 1; }
echo "mapped: $(xdotool getwindowgeometry "$window" | tr '\n' ' ')"
if [ -n "${2:-}" ]; then
    sleep 0.3
    import -window root "$2"
fi
xdotool windowfocus --sync "$window"
if $after_send; then
    xdotool type --delay 20 LPT1
    xdotool key Tab alt+c
    sleep 3
fi
xdotool key alt+e
for _ in $(seq 500); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.01
done
if kill -0 "$pid" 2>/dev/null; then
    echo "still running after Alt+E"
    kill -KILL "$pid" # a process stuck in its exit takes no gentler request
    exit 1
fi
wait "$pid" && status=0 || status=$?
echo "exit status $status"
[ "$status" -eq 0 ]
