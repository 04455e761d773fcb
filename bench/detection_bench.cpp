// SPDX-License-Identifier: MIT
// One whole detection scan: against this machine's /sys and /dev, and against a fixture tree
// with 32 built-in serial ports, 4 USB printers and 4 USB-serial adapters with by-id links.
#include "ports/detection/device_detection.h"
#include "tests/ports/detection/sysfs_fixture/fixture_tree.h"

#include <benchmark/benchmark.h>

namespace {

void BM_DetectThisMachine(benchmark::State& state) {
    const Credentials who = Credentials::OfProcess();
    size_t found = 0;
    for (auto _ : state) {
        found = DetectDevices({}, who).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["devices"] = static_cast<double>(found);
}

void BM_DetectFixture(benchmark::State& state) {
    FixtureTree tree;
    for (int n = 0; n < 32; ++n) {
        // As on a PC: the first four have a UART, the rest are serial8250's empty places.
        tree.BuiltIn(n, n < 4 ? "4" : "0", n < 4 ? "0x3F8" : "0x0");
        tree.Node("ttyS" + std::to_string(n), 0660);
    }
    for (int n = 0; n < 4; ++n) {
        const std::string number = std::to_string(n);
        tree.UsbPrinter(n, 1 + n, {"EPSON", "TM-T20II", "04b8", "0e15"},
                        "MFG:EPSON;CMD:ESC/POS;MDL:TM-T20II;CLS:PRINTER;");
        tree.Node("usb/lp" + number, 0660);
        tree.UsbSerial(n, 5 + n, {"FTDI", "FT232R USB UART", "0403", "6001"});
        tree.Node("ttyUSB" + number, 0660);
        tree.ById("usb-FTDI_FT232R_USB_UART_A" + number + "-if00-port0", "ttyUSB" + number);
    }
    const DetectionRoots roots = tree.Roots();
    const Credentials who{1000, 1000, {}};
    size_t found = 0;
    for (auto _ : state) {
        found = DetectDevices(roots, who).size();
        benchmark::DoNotOptimize(found);
    }
    if (found != 12) {
        state.SkipWithError("the fixture's 4 printers, 4 adapters and 4 UARTs were not all found");
    }
    state.counters["devices"] = static_cast<double>(found);
}

BENCHMARK(BM_DetectThisMachine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DetectFixture)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
