#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the README's other pictures from the programs as built, under Xvfb: the window after a
# cut sent to a virtual printer (its status line says what happened), and the virtual
# printer's preview of a receipt with the vendor commands and both kinds of cut.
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
trap 'kill $printer $pid 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done

# A receipt: the test print, Print H, Set T, Set t, a partial cut; then the chart (a full cut).
for action in test-print print-h set-t set-default-t cut; do
    "$build/printer-test" "$action" --port "$link"
done
sleep 0.5
cp "$work/job-001.png" docs/receipt-preview.png

PRINTER_TEST_COM1=$link "$build/printer-test" &
pid=$!
window=""
for _ in $(seq 1000); do
    window=$(xdotool search --onlyvisible --name '^Printer Test Program V1\.01$' 2>/dev/null | head -n1) && [ -n "$window" ] && break
    sleep 0.01
done
[ -n "$window" ] || { echo "no window"; exit 1; }
xdotool windowfocus --sync "$window"
xdotool type --delay 20 COM1
xdotool key Tab alt+c
sleep 0.8
import -window "$window" docs/printer-test-sent.png
echo "wrote docs/receipt-preview.png ($(identify -format '%wx%h' docs/receipt-preview.png))" \
    "and docs/printer-test-sent.png ($(identify -format '%wx%h' docs/printer-test-sent.png))"
