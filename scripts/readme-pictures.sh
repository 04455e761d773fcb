#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the README's other pictures from the programs as built, under Xvfb: the window after a
# cut sent to a virtual printer (its status line says what happened), the virtual printer's
# preview of a receipt with the vendor commands and both kinds of cut, and the virtual
# printer's own window with a cut receipt, the next one printing, the drawer opened by a pulse
# and the paper near its end set with the window's control.
#   scripts/readme-pictures.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if [ -z "${PICTURES_UNDER_XVFB:-}" ]; then
    PICTURES_UNDER_XVFB=1 exec scripts/with-xvfb.sh bash "$0" "$build"
fi
unset QT_QPA_PLATFORM
work=$(mktemp -d)
link=$work/printer
"$build/virtual-printer" --link "$link" --png "$work" >/dev/null 2>&1 &
printer=$!
pid=""
window_printer=""
trap 'kill $printer $pid $window_printer 2>/dev/null || true; rm -rf "$work"' EXIT
# The id of the first visible window whose name matches $1, once it is mapped (within 10 s).
window_named() {
    local id=""
    for _ in $(seq 1000); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1) && [ -n "$id" ] && break
        sleep 0.01
    done
    [ -n "$id" ] || { echo "no window named $1" >&2; exit 1; }
    echo "$id"
}
for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done

# A receipt: the test print, Print H, Set T, Set t, a partial cut; then the chart (a full cut).
for action in test-print print-h set-t set-default-t cut; do
    "$build/printer-test" "$action" --port "$link"
done
sleep 0.5
cp "$work/job-001.png" docs/receipt-preview.png

PRINTER_TEST_COM1=$link "$build/printer-test" &
pid=$!
window=$(window_named '^Printer Test Program V1\.01$')
xdotool windowfocus --sync "$window"
xdotool type --delay 20 COM1
xdotool key Tab alt+c
sleep 0.8
import -window "$window" docs/printer-test-sent.png

# The virtual printer's window, its link named as a user might name it.
mkdir "$work/window"
window_link=$work/window/printer
virtual_printer=$(cd "$build" && pwd)/virtual-printer
(cd "$work/window" && exec "$virtual_printer" --window --link printer >/dev/null 2>&1) &
window_printer=$!
for _ in $(seq 50); do [ -e "$window_link" ] && break; sleep 0.1; done
for action in test-print cut drawer test-print; do
    "$build/printer-test" "$action" --port "$window_link"
done
printer_window=$(window_named '^virtual-printer --link printer$')
xdotool windowfocus --sync "$printer_window"
xdotool key alt+n
sleep 0.8
import -window "$printer_window" docs/virtual-printer-window.png
echo "wrote docs/receipt-preview.png ($(identify -format '%wx%h' docs/receipt-preview.png))," \
    "docs/printer-test-sent.png ($(identify -format '%wx%h' docs/printer-test-sent.png))" \
    "and docs/virtual-printer-window.png ($(identify -format '%wx%h' docs/virtual-printer-window.png))"
