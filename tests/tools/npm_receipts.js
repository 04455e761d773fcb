// SPDX-License-Identifier: MIT
// Makes receipts with client libraries from npm that were written independently of this
// project: receiptline (its escpos and generic targets) and @point-of-sale/receipt-printer-
// encoder. Each receipt has sizes, bold, underline, reverse, alignment, accented text and the
// euro sign, which the libraries put through code pages of their own choosing.
//   node npm_receipts.js MODULE_DIR OUT_DIR
// Writes receiptline-escpos.bin, receiptline-generic.bin and encoder.bin into OUT_DIR. Exits 77
// (skipped) when the libraries are not installed under MODULE_DIR.
'use strict';
const fs = require('fs');
const path = require('path');

const [moduleDir, outDir] = process.argv.slice(2);
let receiptline;
const encoderPath =
    path.resolve(moduleDir, '@point-of-sale/receipt-printer-encoder/dist/receipt-printer-encoder.mjs');
try {
    receiptline = require(path.resolve(moduleDir, 'receiptline'));
    fs.accessSync(encoderPath);
} catch (e) {
    console.log(`SKIP: the receipt libraries are not installed under ${moduleDir} ` +
                `(${e.message.split('\n')[0]})`);
    process.exit(77);
}

// receiptline's markdown: ^^^ 2x size, ^ wide, ^^ tall, "bold", _underline_, `reverse`,
// columns aligned at the pipes, - a rule, = a cut.
const markdown = `{a:center}
^^^CAFÉ ÜBER
"Bold" _underline_ \`reverse\`
^Wide^ ^^Tall^^
{a:left}
Crème brûlée | 4,50 €
Größe Ægir Øl | 12,00 €
-
^TOTAL | ^16,50 €
right aligned|
=
`;

for (const command of ['escpos', 'generic']) {
    const bytes = receiptline.transform(markdown, {cpl: 48, encoding: 'multilingual', command});
    fs.writeFileSync(path.join(outDir, `receiptline-${command}.bin`), Buffer.from(bytes, 'binary'));
}

import(encoderPath).then(({default: ReceiptPrinterEncoder}) => {
    const encoder = new ReceiptPrinterEncoder({language: 'esc-pos', printerModel: 'epson-tm-t88vi',
                                               columns: 48});
    const bytes = encoder.initialize()
                      .codepage('auto')
                      .align('center')
                      .size(2, 2)
                      .line('CAFÉ ÜBER')
                      .size(1, 1)
                      .bold(true).text('Bold').bold(false).text(' ')
                      .underline(true).text('underline').underline(false).text(' ')
                      .invert(true).text('reverse').invert(false)
                      .newline()
                      .align('left')
                      .line('Crème brûlée 4,50 €')
                      .line('Größe Ægir Øl 12,00 €')
                      .align('right')
                      .line('right aligned')
                      .cut()
                      .encode();
    fs.writeFileSync(path.join(outDir, 'encoder.bin'), Buffer.from(bytes));
});
