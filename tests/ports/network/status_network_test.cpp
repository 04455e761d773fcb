// SPDX-License-Identifier: MIT
// Asking a network printer: a loopback listener that answers each query as the test says.
#include "commands/printer_queries.h"
#include "tests/support/answering_printer.h"
#include "tests/support/loopback_printer.h"
#include "tests/support/port_fixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// A network printer whose connections are served by `responder`.
struct NetworkPrinter {
    // Each connection to the loopback listener is served by ServeQueries, using this responder and
    // the shared stop flag and log. The hang-up callback closes the descriptor and sets it to -1,
    // marking it closed.
    explicit NetworkPrinter(Responder responder)
        : printer([this, responder = std::move(responder)](int& fd) {
              ServeQueries(fd, responder, stop, log, [&fd] {
                  close(fd);
                  fd = -1;
              });
          }) {
        // Points the rig's port at the listener, so PrinterQueries talks over the network.
        rig.inputs.port = printer.Address().Text();
    }
    // stop is raised here, before any member is destroyed. The printer is then destroyed before
    // log and stop, because members go in reverse order of declaration.
    ~NetworkPrinter() { stop = true; }

    // stop and log are declared before printer. They are therefore built before the serving lambda
    // can use them and outlive it on destruction.
    std::atomic<bool> stop{false};
    QueryLog log;
    LoopbackPrinter printer;
    PortRig rig;
    PrinterQueries queries{rig.dispatch};
};

// One reply is changed from the healthy set. The report must reflect it, the connection must be
// ended, and exactly 11 queries must have been seen.
TEST(NetworkStatus, IsAskedOverTheConnectionAndClosedInOrder) {
    std::map<Bytes, Bytes> replies = HealthyReplies();
    replies[Hex("10 04 04")] = Hex("1E"); // paper near its end
    NetworkPrinter network(AnswerFrom(replies));
    const std::optional<StatusReport> report = network.queries.Status();
    ASSERT_TRUE(report);
    EXPECT_EQ(StatusSummary(*report), "ready, paper near its end");
    EXPECT_EQ(IdentityOf(*report).model, "TM-T20II");
    EXPECT_EQ(report->kind, PrinterLink::Kind::Network);
    EXPECT_TRUE(network.printer.WaitServed(1)) << "the connection was not ended";
    EXPECT_EQ(SeenQueries(network.log).size(), 11u);
}

TEST(NetworkStatus, APrinterThatAnswersNothingIsNoAnswer) {
    // Every query gets an empty Answer. Status still returns a report, within 3 s, and it reads
    // NoAnswer.
    NetworkPrinter network([](const Bytes&) { return Answer{}; });
    const auto start = std::chrono::steady_clock::now();
    const std::optional<StatusReport> report = network.queries.Status();
    ASSERT_TRUE(report);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_EQ(ReadinessOf(*report), Readiness::NoAnswer);
    EXPECT_NE(StatusLines(*report).front().find("over the network"), std::string::npos);
}

TEST(NetworkStatus, APrinterThatHangsUpFailsTheQuestion) {
    // The printer hangs up on that one query and answers the others. Status must then throw a
    // NetworkError at the Receive step instead of returning.
    NetworkPrinter network([](const Bytes& query) {
        return query == Hex("10 04 02") ? Answer{{}, true} : Reply(Hex("12"));
    });
    try {
        network.queries.Status();
        ADD_FAILURE() << "no failure after the hang-up";
    } catch (const NetworkError& failure) {
        EXPECT_EQ(failure.Step(), NetworkStep::Receive);
        EXPECT_EQ(failure.Message(), "Connection to " + network.printer.Address().Text() +
                                         " lost while asking the printer: the printer closed "
                                         "the connection");
    }
}

} // namespace
