// SPDX-License-Identifier: MIT
// Asks a running virtual-printer for its state through client libraries from npm that were
// written independently of this project: node-thermal-printer (isPrinterConnected, and
// getStatus sent with execute({waitForResponse})) and escpos with escpos-network (getStatus
// for each of the four real-time statuses).
//   node npm_clients.js MODULE_DIR PORT
// Prints "name=value" lines; a call that fails prints its error as the value. Exits 77
// (skipped) when the libraries are not installed under MODULE_DIR.
'use strict';
const path = require('path');

const [moduleDir, port] = process.argv.slice(2);
let thermalModule, escpos, Network;
try {
    thermalModule = require(path.resolve(moduleDir, 'node-thermal-printer'));
    escpos = require(path.resolve(moduleDir, 'escpos'));
    Network = require(path.resolve(moduleDir, 'escpos-network'));
} catch (e) {
    console.log(`SKIP: the npm clients are not installed under ${moduleDir} ` +
                `(${e.message.split('\n')[0]})`);
    process.exit(77);
}

async function thermal() {
    const {ThermalPrinter, PrinterTypes} = thermalModule;
    const printer = new ThermalPrinter({
        type: PrinterTypes.EPSON,
        interface: `tcp://127.0.0.1:${port}`,
        options: {timeout: 3000},
    });
    console.log(`thermal.connected=${await printer.isPrinterConnected()}`);
    try {
        printer.getStatus();
        const data = await printer.execute({waitForResponse: true});
        console.log(`thermal.status=${Buffer.from(data).toString('hex')}`);
    } catch (e) {
        console.log(`thermal.status=error: ${e.message}`);
    }
}

// One connection per status, as the library's own examples make them; it has no time-out of
// its own, so this one gives up after 5 s.
function escposStatus(className) {
    return new Promise((resolve) => {
        const device = new Network('127.0.0.1', Number(port));
        const printer = new escpos.Printer(device);
        const timer = setTimeout(() => {
            device.close();
            resolve('error: no answer in 5 s');
        }, 5000);
        device.open((error) => {
            if (error) {
                clearTimeout(timer);
                resolve(`error: ${error.message}`);
                return;
            }
            printer.getStatus(className, (status) => {
                clearTimeout(timer);
                device.close();
                resolve(String(status.toJSON().byte));
            });
            printer.flush();
        });
    });
}

(async () => {
    await thermal();
    for (const name of ['PrinterStatus', 'OfflineCauseStatus', 'ErrorCauseStatus',
                        'RollPaperSensorStatus']) {
        console.log(`escpos.${name}=${await escposStatus(name)}`);
    }
})();
