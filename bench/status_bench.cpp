// SPDX-License-Identifier: MIT
// Asking a printer that answers at once, so that the time is ours: a whole status (open, the
// four status queries, the seven identity queries, close) over a pseudo-terminal and over
// loopback TCP, one DLE EOT round trip on a port already open, and the speed search against a
// printer that answers only at 115200 or only at 2400 baud.
#include "commands/printer_queries.h"
#include "ports/printer_links.h"
#include "tests/support/answering_printer.h"
#include "tests/support/loopback_printer.h"
#include "tests/support/port_fixture.h"

#include <benchmark/benchmark.h>

namespace {

bool Complete(const std::optional<StatusReport>& report) {
    return report && report->asked.size() == kQueryCount &&
           std::all_of(report->asked.begin(), report->asked.end(),
                       [](const Asked& asked) { return asked.reply.has_value(); });
}

void BM_StatusOverPty(benchmark::State& state) {
    PtyPrinter printer;
    QueryServer server(printer.MasterFd(), AnswerFrom(HealthyReplies()));
    PortRig rig;
    rig.Use("COM1", printer.SlavePath());
    PrinterQueries queries(rig.dispatch);
    for (auto _ : state) {
        if (!Complete(queries.Status())) {
            state.SkipWithError("a query went unanswered");
            break;
        }
    }
    state.counters["queries"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kQueryCount), benchmark::Counter::kIsRate);
}

void BM_StatusOverLoopbackTcp(benchmark::State& state) {
    std::atomic<bool> stop{false};
    QueryLog log;
    const Responder responder = AnswerFrom(HealthyReplies());
    LoopbackPrinter printer([&](int& fd) { ServeQueries(fd, responder, stop, log); });
    PortRig rig;
    rig.inputs.port = printer.Address().Text();
    PrinterQueries queries(rig.dispatch);
    int served = 0;
    for (auto _ : state) {
        if (!Complete(queries.Status()) || !printer.WaitServed(++served)) {
            state.SkipWithError("a query went unanswered");
            break;
        }
    }
    stop = true;
    state.counters["queries"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kQueryCount), benchmark::Counter::kIsRate);
}

// One query and its reply on a serial port that stays open: discard, write, drain, read.
void BM_OneQueryOverPty(benchmark::State& state) {
    PtyPrinter printer;
    QueryServer server(printer.MasterFd(), AnswerFrom(HealthyReplies()));
    PortRig rig;
    rig.Use("COM1", printer.SlavePath());
    rig.serialPort.SetPort("COM1");
    rig.serialPort.Open();
    SerialLink link(rig.serialPort);
    const auto far = QueryClock::time_point::max();
    for (auto _ : state) {
        if (!AskOnce(link, Query::PrinterStatus, std::chrono::milliseconds(500), far, {}).reply) {
            state.SkipWithError("no reply");
            break;
        }
    }
}

// The search from its first speed until the printer at `rate` has answered all four queries.
void BM_SpeedSearch(benchmark::State& state) {
    const int rate = static_cast<int>(state.range(0));
    PtyPrinter printer;
    const int master = printer.MasterFd();
    QueryServer server(master, [master, rate](const Bytes&) {
        return ReadLineSettings(master).speed == rate ? Reply(Hex("12")) : Answer{};
    });
    PortRig rig;
    rig.Use("COM1", printer.SlavePath());
    PrinterQueries queries(rig.dispatch);
    for (auto _ : state) {
        const std::optional<SpeedSearch> search = queries.FindBaud();
        if (!search || search->bitsPerSecond != rate) {
            state.SkipWithError("the speed was not found");
            break;
        }
    }
}

BENCHMARK(BM_StatusOverPty)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StatusOverLoopbackTcp)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneQueryOverPty)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpeedSearch)->Arg(115200)->Arg(2400)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
