// SPDX-License-Identifier: MIT
// The character chart, 540 bytes in 522 writes, to a network printer over loopback TCP: from
// Connect to the last byte read at the far end (Close() returns once the far end has read
// everything and ended the connection). For comparison, the same writes with DeviceChannel to
// a pseudo-terminal, from the open to the last byte read at its master.
#include "ports/device/device_channel.h"
#include "ports/network/network_channel.h"
#include "tests/support/loopback_printer.h"
#include "tests/support/pty_printer.h"

#include <benchmark/benchmark.h>

namespace {

size_t TotalSize(const std::vector<Bytes>& pieces) {
    size_t total = 0;
    for (const Bytes& piece : pieces) {
        total += piece.size();
    }
    return total;
}

void RunChartOverTcp(benchmark::State& state, LoopbackPrinter::Family family, bool byName) {
    const std::vector<Bytes> pieces = ChartPieces();
    const size_t total = TotalSize(pieces);
    Received received;
    LoopbackPrinter printer([&](int& fd) { received = ReadUntilEnd(fd); }, family);
    const NetworkAddress address =
        byName ? *ParseNetworkAddress("tcp://localhost:" + std::to_string(printer.Port()))
               : printer.Address();
    int served = 0;
    for (auto _ : state) {
        NetworkChannel channel = NetworkChannel::Connect(address);
        for (const Bytes& piece : pieces) {
            channel.Write(piece);
        }
        channel.Close();
        if (!printer.WaitServed(++served) || received.bytes.size() != total) {
            state.SkipWithError("bytes missing at the far end");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total));
}

void BM_ChartOverTcpIpv4(benchmark::State& state) {
    RunChartOverTcp(state, LoopbackPrinter::Family::Ipv4, false);
}
void BM_ChartOverTcpIpv6(benchmark::State& state) {
    RunChartOverTcp(state, LoopbackPrinter::Family::Ipv6, false);
}
// tcp://localhost: the name lookup on its own thread included.
void BM_ChartOverTcpByName(benchmark::State& state) {
    RunChartOverTcp(state, LoopbackPrinter::Family::Ipv4, true);
}

void BM_ChartOverPty(benchmark::State& state) {
    const std::vector<Bytes> pieces = ChartPieces();
    const size_t total = TotalSize(pieces);
    PtyPrinter printer;
    for (auto _ : state) {
        DeviceChannel channel = DeviceChannel::OpenForOutput(printer.SlavePath());
        for (const Bytes& piece : pieces) {
            channel.Write(piece);
        }
        channel.Close();
        if (printer.Read(total).size() != total) {
            state.SkipWithError("bytes missing at the far end");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total));
}

BENCHMARK(BM_ChartOverTcpIpv4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChartOverTcpIpv6)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChartOverTcpByName)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChartOverPty)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
