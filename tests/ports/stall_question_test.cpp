// SPDX-License-Identifier: MIT
// A send that fails because the printer takes nothing asks the printer what is wrong before
// it reports, within a second more than the failure itself takes.
#include "commands/errors.h"
#include "ports/failure_detail.h"
#include "tests/support/answering_printer.h"
#include "tests/support/loopback_printer.h"
#include "tests/support/port_fixture.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// The cut's write limit: 100 ms a byte and a second.
constexpr auto kCutWriteLimit = 1400ms;
// The opening comment's bound on asking the printer after the failure.
constexpr auto kAskingLimit = 1s;
// Allowance for scheduling and thread wakeups in the timing bounds.
constexpr auto kSlack = 300ms;

// The replies the server gives to the two questions, and the PrinterReport the failure must carry.
struct StallCase {
    std::string name;
    std::map<Bytes, Bytes> replies;
    std::string report;
};

void PrintTo(const StallCase& c, std::ostream* out) {
    *out << c.name;
}

class SerialStallTest : public testing::TestWithParam<StallCase> {};

TEST_P(SerialStallTest, TheFailureSaysWhatThePrinterSays) {
    PtyPrinter printer;
    QueryServer server(printer.MasterFd(), AnswerFrom(GetParam().replies));
    PortRig rig;
    rig.OpenUnderXoff("COM1", printer);
    ASSERT_TRUE(printer.WaitUntilOutputStopped(2s));
    const auto start = Clock::now();
    try {
        rig.actions.CutPaper();
        ADD_FAILURE() << "the send under XOFF did not fail";
    } catch (const SerialPortError& failure) {
        // The asking adds a report but leaves the message text as it was.
        EXPECT_EQ(failure.Message(), "WriteFile function failed (win error code: 110)")
            << "the message stays as it is";
        EXPECT_EQ(failure.PrinterReport(), GetParam().report);
        // DescribeFailure must place the report in the detail as a full sentence ending the line.
        const FailureDetail detail =
            DescribeFailure(failure, ContextOf(rig.inputs, rig.devices, {}));
        EXPECT_NE(detail.Text().find(GetParam().report + ".\n"), std::string::npos)
            << detail.Text();
    }
    // 1400 + 1000 + 300 = 2700 ms at most.
    EXPECT_LT(Clock::now() - start, kCutWriteLimit + kAskingLimit + kSlack);
    std::vector<std::string> asked = SeenQueries(server.Log());
    // Exactly two questions, 10 04 02 then 10 04 04, and no others.
    EXPECT_EQ(asked, std::vector<std::string>({"10 04 02", "10 04 04"}));
    EXPECT_EQ(ToHex(server.Log().Others()), "") << "the unsent rest never reaches the printer";
}

std::map<Bytes, Bytes> PaperEnd() {
    // Replies to the two questions; their expected reading is given by the case that uses them.
    return {{Hex("10 04 02"), Hex("32")}, {Hex("10 04 04"), Hex("72")}};
}

INSTANTIATE_TEST_SUITE_P(
    Answers, SerialStallTest,
    testing::Values(StallCase{"PaperEnd", PaperEnd(), "The printer reports: out of paper"},
                    StallCase{"CoverOpen",
                              {{Hex("10 04 02"), Hex("16")}, {Hex("10 04 04"), Hex("12")}},
                              "The printer reports: cover open"},
                    StallCase{"NothingWrong",
                              {{Hex("10 04 02"), Hex("12")}, {Hex("10 04 04"), Hex("12")}},
                              "The printer reports nothing wrong with paper, cover or errors"},
                    StallCase{"Silent", {}, "The printer did not answer when asked what is wrong"}),
    [](const auto& info) { return info.param.name; });

// The questions have to get past XOFF. Output flow control must then be on again, so the open port
// still obeys the printer's XOFF.
TEST(SerialStall, OutputFlowControlIsBackOnAfterTheQuestions) {
    PtyPrinter printer;
    QueryServer server(printer.MasterFd(), AnswerFrom(PaperEnd()));
    PortRig rig;
    rig.OpenUnderXoff("COM1", printer);
    ASSERT_TRUE(printer.WaitUntilOutputStopped(2s));
    EXPECT_THROW(rig.actions.CutPaper(), SerialPortError);
    ASSERT_TRUE(rig.serialPort.IsOpen()) << "a failed write leaves the port open";
    EXPECT_TRUE(printer.Settings().ixon);
}

// A network printer that stops reading: its connection's queue is full, so the questions
// cannot get to it; asking gives up within its second.
TEST(NetworkStall, AskingAPrinterThatTakesNothingEndsWithinTheBound) {
    // Stops the handler, which never reads; even if never set, it gives up after 500 × 10 ms = 5
    // s.
    std::atomic<bool> done{false};
    LoopbackPrinter printer(
        [&](int&) {
            for (int i = 0; i < 500 && !done; ++i) {
                std::this_thread::sleep_for(10ms);
            }
        },
        LoopbackPrinter::Family::Ipv4, 8192);
    PortRig rig(300ms); // its actions have the dispatch ask when the printer takes nothing
    rig.inputs.port = printer.Address().Text();
    const auto start = Clock::now();
    try {
        // 16 << 20 is 16 MiB, far more than the connection queue can hold, so the send has to
        // stall.
        rig.dispatch.SendPieces([](const PieceWriter& write) { write(Pattern(16 << 20)); });
        ADD_FAILURE() << "the stalled send did not fail";
    } catch (const NetworkError& failure) {
        EXPECT_EQ(failure.Step(), NetworkStep::Send);
        EXPECT_EQ(failure.PrinterReport(), "The printer did not answer when asked what is wrong");
    }
    const auto took = Clock::now() - start;
    // Set only after took is measured, so the handler's exit does not shorten the timed part.
    done = true;
    // 300 + 1000 + 2 × 300 = 1900 ms at most.
    EXPECT_LT(took, 300ms + kAskingLimit + 2 * kSlack);
}

} // namespace
