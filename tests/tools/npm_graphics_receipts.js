// SPDX-License-Identifier: MIT
// Makes the same receipt (a logo, an EAN-13, a CODE128, a QR code, a drawer pulse and a cut)
// with two client libraries from npm that no one here wrote: receiptline (its escpos target,
// and its own SVG drawing of the document) and @point-of-sale/receipt-printer-encoder.
//   node npm_graphics_receipts.js MODULE_DIR LOGO_PNG OUT_DIR
// Writes OUT_DIR/receiptline.bin, receiptline.svg and encoder.bin. Exits 77 (skipped) when the
// libraries are not installed under MODULE_DIR.
'use strict';
const fs = require('fs');
const path = require('path');

const [moduleDir, logoPath, outDir] = process.argv.slice(2);
let receiptline, ReceiptPrinterEncoder, PNG;
try {
    receiptline = require(path.resolve(moduleDir, 'receiptline'));
    ReceiptPrinterEncoder = require(path.resolve(moduleDir, '@point-of-sale/receipt-printer-encoder'));
    PNG = require(path.resolve(moduleDir, 'pngjs')).PNG;
} catch (e) {
    console.log(`SKIP: the npm receipt libraries are not installed under ${moduleDir} ` +
                `(${e.message.split('\n')[0]})`);
    process.exit(77);
}

const ean = '4006381333931';
const receiptNo = 'RCPT-2024-00042';
const url = 'https://example.com/r/2024/00042';
const logo = fs.readFileSync(logoPath);

// receiptline: its document language; the pulse goes through its device-command property.
const doc = [
    `{image:${logo.toString('base64')}}`,
    '^^Coffee Corner',
    `Receipt ${receiptNo.slice(5)}`,
    '-',
    'Espresso | 2.50',
    'Croissant | 3.20',
    '-',
    '^TOTAL | ^5.70',
    '',
    `{code:${ean};option:ean,2,72,hri}`,
    `{code:${receiptNo};option:code128,2,72,hri}`,
    `{code:${url};option:qrcode,6,m}`,
    'Thank you',
    '{command:\\x1bp\\x00\\x19\\xfa}',
].join('\n');
// gradient false: the logo is a line drawing, thresholded rather than dithered as a photo.
const printer = {cpl: 48, encoding: 'cp437', command: 'escpos', cutting: true, gradient: false};
fs.writeFileSync(path.join(outDir, 'receiptline.bin'),
                 Buffer.from(receiptline.transform(doc, printer), 'binary'));
fs.writeFileSync(path.join(outDir, 'receiptline.svg'),
                 receiptline.transform(doc, {cpl: 48, encoding: 'cp437'}));

// @point-of-sale/receipt-printer-encoder: the same receipt through its builder.
const png = PNG.sync.read(logo);
const image = {data: new Uint8ClampedArray(png.data), width: png.width, height: png.height};
const encoder = new ReceiptPrinterEncoder({language: 'esc-pos', columns: 48});
const bytes = encoder.initialize()
                  .align('center')
                  .image(image, 200, 64, 'threshold')
                  .newline()
                  .size(2, 2)
                  .line('Coffee Corner')
                  .size(1, 1)
                  .line(`Receipt ${receiptNo.slice(5)}`)
                  .align('left')
                  .rule()
                  .table([{width: 36}, {width: 11, align: 'right'}],
                         [['Espresso', '2.50'], ['Croissant', '3.20']])
                  .rule()
                  .bold(true)
                  .line('TOTAL                                       5.70')
                  .bold(false)
                  .align('center')
                  .barcode(ean, 'ean13', 72)
                  .newline()
                  .barcode(receiptNo, 'code128', 72)
                  .newline()
                  .qrcode(url, 2, 6, 'm')
                  .newline()
                  .line('Thank you')
                  .pulse()
                  .cut()
                  .encode();
fs.writeFileSync(path.join(outDir, 'encoder.bin'), Buffer.from(bytes));
console.log('written');
