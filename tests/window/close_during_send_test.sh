#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The real program under Xvfb: a cut to a printer that holds XOFF, then a request to close
# (SIGTERM, as a logout sends) while the send waits. The program must end within a second
# with status 0 and leave the port unlocked.
#   close_during_send_test.sh BUILD_DIR
set -euo pipefail
if [ -z "${CLOSE_TEST_UNDER_XVFB:-}" ]; then
    CLOSE_TEST_UNDER_XVFB=1 exec "$(dirname "$0")/../../scripts/with-xvfb.sh" bash "$0" "$@"
fi
build=$1
unset QT_QPA_PLATFORM
link=$(mktemp -u /tmp/printer-test-held-XXXXXX)
"$build/virtual-printer" --link "$link" --hold-xoff >/dev/null 2>&1 &
printer=$!
trap 'kill $printer 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done
PRINTER_TEST_COM1=$link "$build/printer-test" &
pid=$!
window=""
for _ in $(seq 1000); do
    window=$(xdotool search --onlyvisible --name '^Printer Test Program V1\.01$' 2>/dev/null | head -n1) && [ -n "$window" ] && break
    sleep 0.01
done
[ -n "$window" ] || { echo "no window mapped"; kill "$pid"; exit 1; }
xdotool windowfocus --sync "$window"
xdotool type --delay 20 COM1
xdotool key Tab alt+c
sleep 0.7 # the cut now waits on the printer (1.4 s at most)
start=$(date +%s%N)
kill -TERM "$pid"
wait "$pid" && status=0 || status=$?
elapsed=$((($(date +%s%N) - start) / 1000000))
echo "exit status $status after ${elapsed} ms"
[ "$status" -eq 0 ] && [ "$elapsed" -lt 1000 ]
flock --nonblock "$link" true || { echo "the port is still locked"; exit 1; }
