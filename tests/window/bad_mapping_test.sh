#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starts the real program under Xvfb with PRINTER_TEST_LPT1=lp0 (no path, no network printer):
# an error box naming the variable must appear instead of the window; Enter closes it and the
# program ends with status 1, having created nothing in its working folder.
#   bad_mapping_test.sh PROGRAM [SCREENSHOT]
set -euo pipefail
if [ -z "${BAD_MAPPING_TEST_UNDER_XVFB:-}" ]; then
    BAD_MAPPING_TEST_UNDER_XVFB=1 exec "$(dirname "$0")/../../scripts/with-xvfb.sh" bash "$0" "$@"
fi
program=$1
unset QT_QPA_PLATFORM
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder"
PRINTER_TEST_LPT1=lp0 "$program" 2>"$folder/stderr" &
pid=$!
box=""
for _ in $(seq 1000); do
    box=$(xdotool search --onlyvisible --name '^Printer Test Program  V1\.01$' 2>/dev/null | head -n1) && [ -n "$box" ] && break
    sleep 0.01
done
[ -n "$box" ] || { echo "no error box"; kill "$pid"; exit 1; }
if [ -n "${2:-}" ]; then
    sleep 0.3
    import -window root "$2"
fi
if xdotool search --onlyvisible --name '^Printer Test Program V1\.01$' >/dev/null 2>&1; then
    echo "the main window opened"
    kill "$pid"
    exit 1
fi
xdotool windowfocus --sync "$box"
xdotool key Return
for _ in $(seq 500); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.01
done
if kill -0 "$pid" 2>/dev/null; then
    echo "still running after the box was closed"
    kill -KILL "$pid"
    exit 1
fi
wait "$pid" && status=0 || status=$?
echo "exit status $status"
cat "$folder/stderr"
grep -q "PRINTER_TEST_LPT1" "$folder/stderr"
[ ! -e "$folder/lp0" ] || { echo "lp0 was created"; exit 1; }
[ "$status" -eq 1 ]
