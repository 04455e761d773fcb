// SPDX-License-Identifier: MIT
// One send through the real dispatch over a pseudo-terminal: from the action's call to the
// last byte read at the far end. Open, line settings, write, drain and close are all inside.
#include "tests/support/loopback_printer.h"
#include "tests/support/port_fixture.h"

#include <benchmark/benchmark.h>

namespace {

void RunSend(benchmark::State& state, const char* port, void (CommandSet::*action)(),
             size_t bytes) {
    PtyPrinter printer;
    PortRig rig;
    rig.Use(port, printer.SlavePath());
    for (auto _ : state) {
        (rig.actions.*action)();
        if (printer.Read(bytes).size() != bytes) {
            state.SkipWithError("bytes missing at the far end");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_SerialCut(benchmark::State& state) {
    RunSend(state, "COM1", &CommandSet::CutPaper, 4);
}
void BM_SerialTestPrint(benchmark::State& state) {
    RunSend(state, "COM1", &CommandSet::PrintTestPage, 259);
}
void BM_ParallelCut(benchmark::State& state) {
    RunSend(state, "LPT1", &CommandSet::CutPaper, 4);
}
void BM_ParallelTestPrint(benchmark::State& state) {
    RunSend(state, "LPT1", &CommandSet::PrintTestPage, 259);
}

// The whole character chart, 540 bytes in 522 writes, from the click to the last byte read.
void BM_SerialChart(benchmark::State& state) {
    RunSend(state, "COM3", &CommandSet::PrintCodePage, 540);
}
void BM_ParallelChart(benchmark::State& state) {
    RunSend(state, "LPT2", &CommandSet::PrintCodePage, 540);
}

// The same over loopback TCP through the dispatch: connect, every write, the closing
// handshake, until the printer has read the last byte and seen the end of the connection.
void RunNetworkSend(benchmark::State& state, void (CommandSet::*action)(), size_t bytes) {
    std::atomic<size_t> received{0};
    LoopbackPrinter printer([&](int& fd) { received = ReadUntilEnd(fd).bytes.size(); });
    PortRig rig;
    rig.inputs.port = printer.Address().Text();
    int served = 0;
    for (auto _ : state) {
        (rig.actions.*action)();
        if (!printer.WaitServed(++served) || received != bytes) {
            state.SkipWithError("bytes missing at the far end");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_NetworkCut(benchmark::State& state) {
    RunNetworkSend(state, &CommandSet::CutPaper, 4);
}
void BM_NetworkChart(benchmark::State& state) {
    RunNetworkSend(state, &CommandSet::PrintCodePage, 540);
}

BENCHMARK(BM_SerialCut)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SerialTestPrint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParallelCut)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParallelTestPrint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SerialChart)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParallelChart)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NetworkCut)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NetworkChart)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
