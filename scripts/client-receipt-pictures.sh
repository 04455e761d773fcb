#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the README's pictures of the client receipt (a logo, an EAN-13, a CODE128, a QR code, a
# drawer pulse and a cut) from the npm libraries the suite uses: receiptline's own SVG drawing
# of the document (through rsvg-convert), and virtual-printer's previews of receiptline's escpos
# output and of @point-of-sale/receipt-printer-encoder's.
#   scripts/client-receipt-pictures.sh [BUILD_DIR]      (the libraries under BUILD_DIR/npm)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=$(mktemp -d)
printer=""
trap 'if [ -n "$printer" ]; then kill "$printer" 2>/dev/null || true; fi; rm -rf "$work"' EXIT
node tests/tools/npm_graphics_receipts.js "$build/npm/node_modules" tests/tools/client_logo.png "$work"
rsvg-convert --background-color=white -o docs/receiptline-svg.png "$work/receiptline.svg"
for client in receiptline encoder; do
    mkdir "$work/$client"
    QT_QPA_PLATFORM=offscreen "$build/virtual-printer" --link "$work/printer" \
        --png "$work/$client" >/dev/null &
    printer=$!
    for _ in $(seq 50); do [ -e "$work/printer" ] && break; sleep 0.1; done
    cat "$work/$client.bin" >"$work/printer"
    sleep 1
    kill -INT "$printer"
    wait "$printer" || true
    printer=""
    cp "$work/$client/job-001.png" "docs/$client-preview.png"
done
echo "wrote docs/receiptline-svg.png, docs/receiptline-preview.png, docs/encoder-preview.png"
