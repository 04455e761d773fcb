// SPDX-License-Identifier: MIT
// Asking a serial printer through the real dispatch and serial layer; the printer is the master
// of a pseudo-terminal that answers each query with bytes the test chooses.
#include "commands/errors.h"
#include "commands/printer_queries.h"
#include "ports/printer_links.h"
#include "tests/support/answering_printer.h"
#include "tests/support/port_fixture.h"
#include "tests/support/syscall_override.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Joins StatusLines with a newline after each line; it is used only to print the whole report in
// failure messages.
std::string Lines(const StatusReport& report) {
    std::string text;
    for (const std::string& line : StatusLines(report)) {
        text += line + "\n";
    }
    return text;
}

// Matches a whole line exactly, not a substring of one.
bool HasLine(const StatusReport& report, const std::string& line) {
    const std::vector<std::string> lines = StatusLines(report);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The four DLE EOT n queries in the order they are sent. kEveryQuery adds the seven 1D 49 queries,
// which per the assertion below go only to an online printer.
const std::vector<std::string> kStatusQueries{"10 04 01", "10 04 02", "10 04 03", "10 04 04"};
const std::vector<std::string> kEveryQuery{"10 04 01", "10 04 02", "10 04 03", "10 04 04",
                                           "1D 49 01", "1D 49 02", "1D 49 03", "1D 49 41",
                                           "1D 49 42", "1D 49 43", "1D 49 44"};

// A printer on COM1 and the actions that ask it.
struct AskedPrinter {
    PtyPrinter printer;
    PortRig rig;
    // rig is declared before queries, so it is constructed first and rig.dispatch is ready when
    // queries binds to it.
    PrinterQueries queries{rig.dispatch};
    AskedPrinter() { rig.Use("COM1", printer.SlavePath()); }
};

// query 0 overrides no reply, so every reply stays healthy; otherwise bit is ORed into the reply
// to DLE EOT query. line must appear in StatusLines, and summary is what StatusSummary must give.
struct BitCase {
    int query; // n of DLE EOT n
    uint8_t bit;
    std::string line;
    std::string summary;
};

void PrintTo(const BitCase& c, std::ostream* out) {
    *out << "DLE EOT " << c.query << " bit " << std::hex << int(c.bit);
}

class StatusBitTest : public testing::TestWithParam<BitCase> {};

TEST_P(StatusBitTest, EachBitIsToldInWords) {
    const BitCase& c = GetParam();
    std::map<Bytes, Bytes> replies = HealthyReplies();
    if (c.query > 0) {
        // The reply is 0x12 with the case's bit set. For example, query 2 with bit 0x20 becomes
        // 0x32, which must read "Paper: out".
        replies[Bytes{0x10, 0x04, static_cast<char>(c.query)}] = Bytes(1, char(0x12 | c.bit));
    }
    AskedPrinter asked;
    // The server answers on the master for as long as it lives and logs everything that reaches
    // it.
    QueryServer server(asked.printer.MasterFd(), AnswerFrom(replies));
    const std::optional<StatusReport> report = asked.queries.Status();
    ASSERT_TRUE(report);
    EXPECT_TRUE(HasLine(*report, c.line)) << Lines(*report);
    EXPECT_EQ(StatusSummary(*report), c.summary);
    // Only bit 0x08 of the DLE EOT 1 reply makes the printer offline. Then only the four status
    // queries go out and the report says identity was not asked.
    const bool offline = c.line == "Online: offline";
    EXPECT_EQ(SeenQueries(server.Log()), offline ? kStatusQueries : kEveryQuery)
        << "identity queries go only to a printer that is online";
    EXPECT_EQ(HasLine(*report, "Identity: not asked while the printer is offline"), offline);
    // Others holds the bytes that were not recognised queries; there must be none.
    EXPECT_EQ(ToHex(server.Log().Others()), "") << "nothing but queries is sent";
    EXPECT_FALSE(asked.rig.serialPort.IsOpen());
}

// Bits 0x04 and 0x08 of DLE EOT 4 give the same line, as do 0x20 and 0x40, so each pair reports
// one condition.
INSTANTIATE_TEST_SUITE_P(
    EveryBitOfEveryReply, StatusBitTest,
    testing::Values(
        BitCase{0, 0, "Paper: present", "ready"},
        BitCase{1, 0x04, "Drawer sensor: high (\"open\" on most drawers)", "ready"},
        BitCase{1, 0x08, "Online: offline", "offline"},
        BitCase{1, 0x20, "Recovery: waiting for recovery (press FEED)",
                "waiting for recovery (press FEED)"},
        BitCase{1, 0x40, "FEED button: pressed", "ready"},
        BitCase{2, 0x04, "Cover: open", "cover open"},
        BitCase{2, 0x08, "Paper feed: paper being fed by the FEED button", "ready"},
        BitCase{2, 0x20, "Paper: out", "out of paper"},
        BitCase{2, 0x40, "Error: an error occurred", "an error occurred"},
        BitCase{3, 0x04, "Mechanical error: mechanical error (recoverable)", "mechanical error"},
        BitCase{3, 0x08, "Cutter: cutter error", "cutter error"},
        BitCase{3, 0x20, "Unrecoverable error: unrecoverable error", "unrecoverable error"},
        BitCase{3, 0x40, "Self-clearing error: error that clears by itself (e.g. head too hot)",
                "error that clears by itself (e.g. head too hot)"},
        BitCase{4, 0x04, "Paper: near its end", "ready, paper near its end"},
        BitCase{4, 0x08, "Paper: near its end", "ready, paper near its end"},
        BitCase{4, 0x20, "Paper: out", "out of paper"},
        BitCase{4, 0x40, "Paper: out", "out of paper"}),
    [](const auto& info) {
        // __builtin_ctz gives the bit's index, so 0x20 names the case DleEot2Bit5. The all-clear
        // case has bit 0, where ctz is undefined, so it gets its own name.
        return info.param.query == 0 ? std::string("AllClear")
                                     : "DleEot" + std::to_string(info.param.query) + "Bit" +
                                           std::to_string(__builtin_ctz(info.param.bit));
    });

TEST(PrinterStatus, AHealthyPrinterSaysWhoItIs) {
    AskedPrinter asked;
    QueryServer server(asked.printer.MasterFd(), AnswerFrom(HealthyReplies()));
    const std::optional<StatusReport> report = asked.queries.Status();
    ASSERT_TRUE(report);
    for (const char* line : {"Status: ready", "Maker: EPSON", "Model: TM-T20II", "Firmware: 1.07",
                             "Serial number: X5KE012345", "Type ID: 02 (with autocutter)",
                             "DLE EOT 1: 12", "GS I 67: 5F 54 4D 2D 54 32 30 49 49 00"}) {
        EXPECT_TRUE(HasLine(*report, line)) << line << "\n" << Lines(*report);
    }
    // took comes from the report itself, which timed its own asking.
    EXPECT_LT(report->took, 1s) << "a printer that answers at once costs no waiting";
}

TEST(PrinterStatus, APrinterThatAnswersNothingIsNoAnswerWithinTheBound) {
    AskedPrinter asked;
    QueryServer server(asked.printer.MasterFd(), [](const Bytes&) { return Answer{}; });
    const auto start = Clock::now();
    const std::optional<StatusReport> report = asked.queries.Status();
    const auto took = Clock::now() - start;
    ASSERT_TRUE(report);
    // Silence is reported as NoAnswer rather than an empty optional.
    EXPECT_EQ(ReadinessOf(*report), Readiness::NoAnswer);
    EXPECT_EQ(StatusSummary(*report), "no answer");
    EXPECT_TRUE(HasLine(*report, "Paper: not reported")) << Lines(*report);
    // The first line suggests trying another speed, since a printer at the wrong speed looks
    // silent too.
    EXPECT_NE(StatusLines(*report).front().find("another speed"), std::string::npos);
    EXPECT_LT(took, 3s);
    // With the first two queries unanswered, the remaining ones are never sent, which keeps the
    // whole wait under 3 s.
    EXPECT_EQ(SeenQueries(server.Log()), std::vector<std::string>({"10 04 01", "10 04 02"}));
}

// A port that takes no byte, even with flow control off: the rest is not asked.
TEST(PrinterStatus, APortThatTakesNothingIsAskedOnce) {
    AskedPrinter asked;
    SysCallOverride restore;
    // Every write fails with EAGAIN, so not one byte is taken.
    sys().write = [](int, const void*, size_t) -> ssize_t {
        errno = EAGAIN;
        return -1;
    };
    const auto start = Clock::now();
    const std::optional<StatusReport> report = asked.queries.Status();
    ASSERT_TRUE(report);
    EXPECT_EQ(ReadinessOf(*report), Readiness::NoAnswer);
    // One query is recorded and it is marked unwritten, so asking stopped after the first failed
    // write.
    ASSERT_EQ(report->asked.size(), 1u);
    EXPECT_FALSE(report->asked[0].written);
    EXPECT_LT(Clock::now() - start, 1s);
}

TEST(PrinterStatus, BytesWaitingBeforeTheQueryAreNoReply) {
    AskedPrinter asked;
    // A printer that said "waiting for recovery" earlier; now it is fine.
    asked.printer.Send(Hex("32 32 32"));
    // Waiting until the stale bytes are readable on the slave makes sure they are already there
    // before the query. If they arrived after it, they could pass for its reply.
    ASSERT_TRUE(asked.printer.WaitUntilSlaveReadable(2s));
    QueryServer server(asked.printer.MasterFd(), AnswerFrom(HealthyReplies()));
    const std::optional<StatusReport> report = asked.queries.Status();
    ASSERT_TRUE(report);
    // The stale 32 bytes would have meant waiting for recovery, so this line shows they were not
    // taken as the reply.
    EXPECT_TRUE(HasLine(*report, "Recovery: not waiting")) << Lines(*report);
    EXPECT_EQ(StatusSummary(*report), "ready");
}

// A printer that sends more than its replies, or sends them in pieces.
struct NoisyCase {
    std::string name;
    // Maps the clean reply for a query to the Answer the server actually sends.
    std::function<Answer(const Bytes& reply)> answer;
};

void PrintTo(const NoisyCase& c, std::ostream* out) {
    *out << c.name;
}

class NoisyPrinterTest : public testing::TestWithParam<NoisyCase> {};

TEST_P(NoisyPrinterTest, StillGivesEveryReply) {
    AskedPrinter asked;
    const std::map<Bytes, Bytes> replies = HealthyReplies();
    QueryServer server(asked.printer.MasterFd(),
                       [&](const Bytes& query) { return GetParam().answer(replies.at(query)); });
    const std::optional<StatusReport> report = asked.queries.Status();
    ASSERT_TRUE(report);
    EXPECT_EQ(StatusSummary(*report), "ready") << Lines(*report);
    EXPECT_TRUE(HasLine(*report, "Model: TM-T20II")) << Lines(*report);
    EXPECT_TRUE(HasLine(*report, "Model ID: 20")) << Lines(*report);
    EXPECT_EQ(SeenQueries(server.Log()), kEveryQuery);
}

// Builds an Answer from byte runs, each paired with the delay the server applies to it.
Answer Pieces(std::vector<std::pair<Bytes, std::chrono::milliseconds>> pieces) {
    Answer answer;
    for (auto& [bytes, after] : pieces) {
        answer.pieces.push_back({std::move(bytes), after});
    }
    return answer;
}

INSTANTIATE_TEST_SUITE_P(
    Noise, NoisyPrinterTest,
    testing::Values(
        NoisyCase{"ReplySplitAcrossReads",
                  [](const Bytes& reply) {
                      // half rounds up, so a 3-byte reply gives 2 then 1. The noise 3C 40 goes at
                      // once, then 00 0F with the first two reply bytes, then the last byte, each
                      // after 30 ms.
                      const size_t half = (reply.size() + 1) / 2;
                      return Pieces({{Hex("3C 40"), 0ms},
                                     {Hex("00 0F") + reply.substr(0, half), 30ms},
                                     {reply.substr(half), 30ms}});
                  }},
        // Noise that no reply could be: bit 7 set, or bit 4 set without a status byte's bits.
        NoisyCase{"GarbageBeforeEachReply",
                  [](const Bytes& reply) { return Reply(Hex("FF 80 55 A5 93") + reply); }},
        NoisyCase{"StatusBlockInTheMiddle",
                  [](const Bytes& reply) { return Reply(Hex("14 00 00 0F") + reply); }},
        NoisyCase{"FlowControlBetweenBytes",
                  [](const Bytes& reply) { return Reply(Hex("13 11") + reply); }}),
    [](const auto& info) { return info.param.name; });

// Passes everything to the serial link; the first read after a read that reached the first
// query's deadline empty (the quiet wait has begun) lets the printer's late reply arrive.
class LateReplyLink : public PrinterLink {
public:
    LateReplyLink(PrinterLink& link, PtyPrinter& printer) : link_(link), printer_(printer) {}
    Kind LinkKind() const override { return link_.LinkKind(); }
    bool CanReply() const override { return link_.CanReply(); }
    bool Write(const Bytes& bytes, QueryClock::time_point deadline) override {
        return link_.Write(bytes, deadline);
    }
    void DiscardInput() override { link_.DiscardInput(); }
    Bytes Read(QueryClock::time_point deadline) override {
        // The late byte is sent once only, on the first read after the first query's deadline
        // passed empty.
        if (deadlinePassed_ && !sent_) {
            sent_ = true;
            // 32 is the healthy 12 with bit 0x20 set, so if taken as the next reply it would
            // change what the report says.
            printer_.Send(Hex("32"));
            // The byte must be readable before the wrapped read, so that read sees it rather than
            // missing it by timing.
            EXPECT_TRUE(printer_.WaitUntilSlaveReadable(2s));
        }
        Bytes got = link_.Read(deadline);
        // The flag is sticky and set only by a read that came back empty at or after its deadline.
        deadlinePassed_ = deadlinePassed_ || (got.empty() && QueryClock::now() >= deadline);
        return got;
    }
    bool Sent() const { return sent_; }

private:
    PrinterLink& link_;
    PtyPrinter& printer_;
    bool deadlinePassed_ = false;
    bool sent_ = false;
};

TEST(PrinterStatus, AReplyAfterItsDeadlineIsNotTakenForTheNextOne) {
    AskedPrinter asked;
    std::map<Bytes, Bytes> replies = HealthyReplies();
    // Without this entry the server leaves DLE EOT 1 unanswered, so its only answer is the late
    // byte from LateReplyLink.
    replies.erase(Hex("10 04 01")); // answered late, by the link above
    QueryServer server(asked.printer.MasterFd(), AnswerFrom(replies));
    asked.rig.serialPort.SetPort("COM1");
    // SerialLink works on the port as given, so it is opened here rather than by the dispatch.
    asked.rig.serialPort.Open();
    SerialLink serial(asked.rig.serialPort);
    LateReplyLink link(serial, asked.printer);
    const StatusReport report = AskStatus(link, {200ms, 100ms, 300ms, 150ms});
    EXPECT_TRUE(link.Sent());
    EXPECT_FALSE(report.ReplyTo(Query::PrinterStatus).has_value());
    // DLE EOT 2 must get the server's healthy 12, not the late 32 that arrived while it was being
    // asked.
    EXPECT_EQ(ToHex(report.ReplyTo(Query::OfflineCause).value_or("")), "12")
        << "the late 32 was taken for the reply to DLE EOT 2";
    EXPECT_TRUE(HasLine(report, "Cover: closed")) << Lines(report);
    EXPECT_TRUE(HasLine(report, "Recovery: not reported")) << Lines(report);
}

// Real-time queries are answered while the printer holds XOFF; they must get past it.
TEST(PrinterStatus, APrinterHoldingXoffIsStillAsked) {
    AskedPrinter asked;
    QueryServer server(asked.printer.MasterFd(), AnswerFrom(HealthyReplies()));
    asked.rig.OpenUnderXoff("COM1", asked.printer);
    // Querying begins only once the printer's XOFF has actually stopped output.
    ASSERT_TRUE(asked.printer.WaitUntilOutputStopped(2s));
    const std::optional<StatusReport> report = asked.queries.Status();
    ASSERT_TRUE(report);
    EXPECT_EQ(StatusSummary(*report), "ready") << Lines(*report);
    EXPECT_EQ(SeenQueries(server.Log()), kEveryQuery);
    EXPECT_FALSE(asked.rig.serialPort.IsOpen());
}

TEST(PrinterStatus, AHangUpDuringTheQueryFailsThePortAndReleasesIt) {
    AskedPrinter asked;
    QueryServer server(
        asked.printer.MasterFd(),
        [](const Bytes& query) {
            // The empty Answer flagged true goes to DLE EOT 2 and every other query gets 12; the
            // callback passed third is what hangs the printer up.
            return query == Hex("10 04 02") ? Answer{{}, true} : Reply(Hex("12"));
        },
        [&] { asked.printer.HangUp(); });
    const auto start = Clock::now();
    try {
        asked.queries.Status();
        ADD_FAILURE() << "no failure after the hang-up";
    } catch (const SerialPortError& failure) {
        // The printer went while the query was leaving or while its reply was awaited.
        EXPECT_EQ(failure.ErrorNumber(), EIO);
        // Which step fails depends on timing, so either is accepted.
        EXPECT_TRUE(failure.Step() == SerialStep::Read || failure.Step() == SerialStep::Write)
            << failure.Message();
    }
    EXPECT_LT(Clock::now() - start, 2s);
    EXPECT_FALSE(asked.rig.serialPort.IsOpen());
    // No descriptor of this program is left on the slave after the failure.
    EXPECT_EQ(asked.printer.ProgramDescriptors(), 0);
}

TEST(SpeedSearch, FindsTheOneSpeedThePrinterAnswersAt) {
    AskedPrinter asked;
    const int master = asked.printer.MasterFd();
    QueryServer server(master, [master](const Bytes& query) {
        // The server reads the current speed from the master and answers only DLE EOT queries, and
        // only at 57600.
        const bool right = ReadLineSettings(master).speed == 57600;
        return right && query[0] == 0x10 ? Reply(Hex("12")) : Answer{};
    });
    const std::optional<SpeedSearch> search = asked.queries.FindBaud();
    ASSERT_TRUE(search);
    EXPECT_EQ(search->bitsPerSecond, 57600);
    // The search stops at the first speed that answers; 57600 is fifth in the order.
    EXPECT_EQ(search->tried, std::vector<int>({9600, 19200, 38400, 115200, 57600}));
    EXPECT_EQ(SpeedSearchLine(*search), "The printer answers at 57600 baud");
    // The search sends one 10 04 01 per speed tried, five in all. The remaining three status
    // queries then go at the found speed.
    EXPECT_EQ(SeenQueries(server.Log()),
              std::vector<std::string>({"10 04 01", "10 04 01", "10 04 01", "10 04 01", "10 04 01",
                                        "10 04 02", "10 04 03", "10 04 04"}))
        << "nothing but the four real-time queries";
    EXPECT_FALSE(asked.rig.serialPort.IsOpen());
}

TEST(SpeedSearch, ASilentPrinterIsSearchedForWithinTheBound) {
    AskedPrinter asked;
    QueryServer server(asked.printer.MasterFd(), [](const Bytes&) { return Answer{}; });
    const auto start = Clock::now();
    const std::optional<SpeedSearch> search = asked.queries.FindBaud();
    ASSERT_TRUE(search);
    EXPECT_LT(Clock::now() - start, 6s);
    EXPECT_FALSE(search->bitsPerSecond);
    EXPECT_EQ(search->tried, SpeedSearchOrder());
    // rfind with position 0 tests whether the line starts with the text.
    EXPECT_EQ(SpeedSearchLine(*search).rfind("No answer at any speed", 0), 0u);
}

TEST(SpeedSearch, EverySpeedSearchedIsOneTheBaudBoxKnows) {
    for (const int rate : SpeedSearchOrder()) {
        EXPECT_EQ(BaudRateValue(BaudRateFromText(std::to_string(rate))), rate);
    }
    // The search order is pinned: the first seven speeds are fixed, including the place of 57600
    // after 115200.
    EXPECT_EQ(std::vector<int>(SpeedSearchOrder().begin(), SpeedSearchOrder().begin() + 7),
              std::vector<int>({9600, 19200, 38400, 115200, 57600, 4800, 2400}));
}

TEST(SpeedSearch, OnlyASerialPortHasASpeedToFind) {
    // The process id keeps the file name unique, so runs sharing TempDir do not collide.
    const std::string file = testing::TempDir() + "pt-find-" + std::to_string(getpid());
    std::ofstream(file) << "";
    PortRig rig;
    // The port input is a plain file path, so the dispatch has no serial line and FindBaud must
    // refuse with QueryError.
    rig.inputs.port = file;
    PrinterQueries queries(rig.dispatch);
    EXPECT_THROW(queries.FindBaud(), QueryError);
    std::filesystem::remove(file);
}

} // namespace
