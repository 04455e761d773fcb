// SPDX-License-Identifier: MIT
// The real binary answers as a printer does, on its pseudo-terminal and on TCP: every query in
// every state, byte for byte, the status blocks of Automatic Status Back on each change, the
// trace of each answer, and nothing at all with --silent.
#include "tests/support/fake_operator.h"
#include "tests/tools/far_end.h"
#include "tests/tools/printer_fixture.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

using Transport = FarEnd::Transport;

// The case's options become the printer's arguments; network is set only for the Network
// transport.
VirtualPrinter::Setup SetupFor(Transport transport, std::vector<std::string> args) {
    return {.args = std::move(args), .network = transport == Transport::Network, .controls = true};
}

// AnswerParams runs each case on both transports, and its name becomes part of the test name, so
// names must be unique identifiers.
struct StateCase {
    std::string name;
    std::vector<std::string> options; // at start
    std::vector<std::string> lines;   // then typed on standard input
    std::string queries;              // hex, sent in one write
    std::string answers;              // hex, all that comes back (XON/XOFF aside)
    bool xoff;                        // offline at some time: a pseudo-terminal sends XOFF
};

// Four DLE EOT queries, n = 1 to 4, each answered by one status byte while the printer is online.
const std::string kStatus = "10 04 01 10 04 02 10 04 03 10 04 04";

std::vector<StateCase> StateCases() {
    // The byte count of `answers` sets how much is read. Ready sends kStatus plus two GS r queries
    // and expects 4 + 2 = 6 bytes. Offline cases expect fewer bytes than queries:
    // OfflineOnlyRealTime sends four queries and gets two bytes.
    return {
        {"Ready", {}, {}, kStatus + " 1D 72 01 1D 72 02", "12 12 12 12 00 00", false},
        {"ReadyAscii", {}, {}, "1D 72 31 1D 72 32", "00 00", false},
        {"PaperLow", {}, {"paper low"}, kStatus + " 1D 72 31", "12 12 12 1E 03", false},
        {"PaperOut", {}, {"paper out"}, kStatus, "1A 32 12 7E", true},
        {"PaperOutAtStart", {"--paper", "out"}, {}, kStatus, "1A 32 12 7E", true},
        {"PaperBackIn", {"--paper", "out"}, {"paper ok"}, kStatus, "12 12 12 12", true},
        {"CoverOpen", {}, {"cover open"}, kStatus, "1A 16 12 12", true},
        {"CoverClosedAgain", {"--cover", "open"}, {"cover closed"}, kStatus, "12 12 12 12", true},
        {"DrawerOpen", {}, {"drawer open"}, kStatus + " 1D 72 32", "16 12 12 12 01", false},
        {"DrawerClosedAgain",
         {"--drawer", "open"},
         {"drawer closed"},
         kStatus,
         "12 12 12 12",
         false},
        {"DrawerPulse", {}, {}, "1B 70 00 19 FA " + kStatus, "16 12 12 12", false},
        {"RealTimeDrawerPulse", {}, {}, "10 14 01 00 01 10 04 01", "16", false},
        {"CutterJammedButNoCut", {}, {"cutter jam"}, kStatus, "12 12 12 12", false},
        {"CutWhileJammed", {}, {"cutter jam"}, "41 0A 1D 56 00 " + kStatus, "3A 52 1A 12", true},
        {"CutWhileJammedAtStart",
         {"--cutter", "jammed"},
         {},
         "1D 56 01 " + kStatus,
         "3A 52 1A 12",
         true},
        // Offline and online again within one read: no XOFF is needed.
        {"RecoveredByDleEnq",
         {"--cutter", "jammed"},
         {},
         "1D 56 00 10 05 01 10 04 03 1D 72 01",
         "12 00",
         false},
        {"RecoveredByTheWord", {}, {"cutter jam", "recover"}, "1D 56 00 10 04 03", "12", false},
        {"Identity",
         {},
         {},
         "1D 49 01 1D 49 32 1D 49 33 1D 49 42 1D 49 43",
         "20 02 01 5F 70 72 69 6E 74 65 72 2D 74 65 73 74 00 5F 76 69 72 74 75 61 6C 2D 70 72 69 "
         "6E 74 65 72 00",
         false},
        {"IdentityFromOptions",
         {"--maker", "ACME", "--model", "TM-1", "--serial", "X9", "--firmware", "2.5"},
         {},
         "1D 49 41 1D 49 42 1D 49 43 1D 49 44 1D 49 45",
         "5F 32 2E 35 00 5F 41 43 4D 45 00 5F 54 4D 2D 31 00 5F 58 39 00 5F 6E 6F 6E 65 00",
         false},
        {"FirmwareIsTheVersion", {}, {}, "1D 49 41", "5F 31 2E 30 31 00", false},
        {"AsbOn", {}, {}, "1D 61 FF", "10 00 00 00", false},
        {"AsbWhileDrawerOpen", {"--drawer", "open"}, {}, "1D 61 01", "14 00 00 00", false},
        // Offline: real-time queries at once, the rest waits; arrival order otherwise.
        {"InArrivalOrder", {}, {}, "1D 49 01 10 04 04 1D 72 01 10 04 01", "20 12 00 12", false},
        {"OfflineOnlyRealTime",
         {"--paper", "out"},
         {},
         "1D 49 01 10 04 04 1D 72 01 10 04 01",
         "7E 1A",
         true},
    };
}

// One transport together with one state case; AnswerParams builds every pairing.
struct AnswerParam {
    Transport transport;
    StateCase state;
};

class PrinterAnswerTest : public testing::TestWithParam<AnswerParam> {};

TEST_P(PrinterAnswerTest, ExactBytesBack) {
    const StateCase& c = GetParam().state;
    VirtualPrinter printer(SetupFor(GetParam().transport, c.options));
    FarEnd far(printer, GetParam().transport);
    ASSERT_TRUE(far.Opened()) << printer.Errors();
    for (const std::string& line : c.lines) {
        // Each typed line must be answered by a "# state: " line before the queries are sent, so
        // the state change is in place first; rfind at 0 is a prefix test.
        ASSERT_EQ(printer.Say(line).rfind("# state: ", 0), 0u) << line;
    }
    const Bytes queries = Hex(c.queries);
    // All queries go out in one write; Send reports how many bytes went.
    ASSERT_EQ(far.Send(queries), queries.size());
    const Bytes expected = Hex(c.answers);
    // Reads exactly the expected count and compares hex text, so a mismatch shows the bytes.
    EXPECT_EQ(ToHex(far.Read(expected.size())), c.answers);
    // A further one-byte read within 300 ms must come back empty; this catches extra answers.
    EXPECT_EQ(far.Read(1, 300ms), "") << "more came back than was asked for";
    const bool terminal = GetParam().transport == Transport::PseudoTerminal;
    // XOFF is expected only on a pseudo-terminal for a case marked offline at some time; over the
    // network it must never appear.
    EXPECT_EQ(far.Flow().find("XOFF") != std::string::npos, terminal && c.xoff) << far.Flow();
}

// Pseudo-terminal cases come first, then the same cases over the network, giving twice as many
// parameters as state cases.
std::vector<AnswerParam> AnswerParams() {
    std::vector<AnswerParam> params;
    for (Transport transport : {Transport::PseudoTerminal, Transport::Network}) {
        for (const StateCase& state : StateCases()) {
            params.push_back({transport, state});
        }
    }
    return params;
}

// Names read, for example, "<transport name>_Ready".
INSTANTIATE_TEST_SUITE_P(States, PrinterAnswerTest, testing::ValuesIn(AnswerParams()),
                         [](const auto& info) {
                             return std::string(TransportName(info.param.transport)) + "_" +
                                    info.param.state.name;
                         });

class AnswerChannelTest : public testing::TestWithParam<Transport> {};

// With Automatic Status Back on, each change typed on standard input sends its block at once.
TEST_P(AnswerChannelTest, AStatusBlockOnEveryChange) {
    // --trace is needed for the trace line counted at the end.
    VirtualPrinter printer(SetupFor(GetParam(), {"--trace"}));
    FarEnd far(printer, GetParam());
    ASSERT_TRUE(far.Opened());
    // GS a 255 turns on Automatic Status Back; its first block, 10 00 00 00, is read before any
    // change.
    ASSERT_EQ(far.Send(Hex("1D 61 FF")), 3u);
    std::vector<std::string> blocks{ToHex(far.Read(4))};
    // Each change's block is read with up to 2 s wait; a change that sends nothing is recorded as
    // "".
    for (const char* line : {"drawer open", "paper low", "paper out", "cover open", "cover closed",
                             "paper ok", "drawer closed", "cutter jam"}) {
        printer.Say(line);
        blocks.push_back(ToHex(far.Read(4, 2s)));
    }
    // The cut fails because of the jam typed above, and only then does the jam's block 18 09 00 00
    // come.
    ASSERT_EQ(far.Send(Hex("1D 56 00")), 3u); // the cut fails
    blocks.push_back(ToHex(far.Read(4)));
    // After recover the block returns to the plain online value 10 00 00 00.
    printer.Say("recover");
    blocks.push_back(ToHex(far.Read(4)));
    EXPECT_EQ(blocks,
              (std::vector<std::string>{"10 00 00 00", "14 00 00 00", "14 00 03 00", "1C 00 0F 00",
                                        "3C 00 0F 00", "1C 00 0F 00", "14 00 00 00", "10 00 00 00",
                                        "", // a jam shows only once a cut fails
                                        "18 09 00 00", "10 00 00 00"}));
    // Stop returns the trace. The fully offline block, after cover open, must appear in exactly
    // one trace line.
    const std::string trace = printer.Stop();
    EXPECT_EQ(CountLines(trace, "# automatic status back \u2192 3C 00 0F 00: offline, paper out, "
                                "cover open, drawer open"),
              1)
        << trace;
}

// Each query's trace line shows what it asked and the answer with its meaning.
TEST_P(AnswerChannelTest, TheTraceShowsEachAnswer) {
    // Paper is low from the start, so the answers carry its near-end bits.
    VirtualPrinter printer(SetupFor(GetParam(), {"--trace", "--paper", "low"}));
    FarEnd far(printer, GetParam());
    ASSERT_TRUE(far.Opened());
    far.Send(Hex("10 04 04 10 04 01 1D 72 01 1D 49 42 1D 61 FF"));
    // 21 bytes come back: one each for the two DLE EOT queries and GS r 1, fourteen for the
    // maker's name (5F, the 12 bytes of "printer-test", 00), and four for the status block.
    EXPECT_EQ(far.Read(1 + 1 + 1 + 14 + 4).size(), 21u);
    const std::string trace = printer.Stop();
    // Each expected line is the query's hex padded to a column, its mnemonic, what it asks, and
    // the answer with its meaning.
    for (const char* line :
         {"10 04 04                                  DLE EOT 4       roll paper status \u2192 1E: "
          "paper near its end",
          "10 04 01                                  DLE EOT 1       printer status \u2192 12: "
          "online, drawer closed",
          "1D 72 01                                  GS r 1          paper sensor status \u2192 "
          "03: paper near its end",
          "1D 49 42                                  GS I 66         maker's name \u2192 5F \u2026 "
          "00: maker \"printer-test\"",
          "1D 61 FF                                  GS a 255        automatic status back 0xFF "
          "\u2192 10 00 03 00: online, paper near its end"}) {
        // CountLines matches the text anywhere in a line; each line must occur exactly once.
        EXPECT_EQ(CountLines(trace, line), 1) << line << "\n" << trace;
    }
}

// --silent: every query is traced and none answered.
TEST_P(AnswerChannelTest, SilentAnswersNothing) {
    VirtualPrinter printer(SetupFor(GetParam(), {"--silent", "--trace"}));
    FarEnd far(printer, GetParam());
    ASSERT_TRUE(far.Opened());
    // Four queries; the last, 1D 61 FF, starts at byte 9 of the stream.
    far.Send(Hex("10 04 01 1D 49 42 1D 72 01 1D 61 FF"));
    // Waits for the trace line of the query at byte 9, so Automatic Status Back is on before the
    // drawer change below.
    ASSERT_NE(printer.Process().WaitForLine("00000009  1D 61 FF", 10s), "");
    printer.Say("drawer open");
    // Nothing arrives within 700 ms, not even the drawer's status block.
    EXPECT_EQ(far.Read(1, 700ms), "");
    const std::string trace = printer.Stop();
    // Five unsent answers: the four queries and the block the drawer change would send.
    EXPECT_EQ(CountLines(trace, "(silent: not sent)"), 5) << trace;
    EXPECT_EQ(CountLines(trace, "DLE EOT 1       printer status \u2192 12: online, drawer closed "
                                "(silent: not sent)"),
              1);
}

// Anything but a control word is answered with the list; input that ends changes nothing.
TEST_P(AnswerChannelTest, StandardInputLinesAndItsEnd) {
    VirtualPrinter printer(SetupFor(GetParam(), {}));
    // Say returns the printer's reply line to the typed text.
    EXPECT_EQ(printer.Say("paper gone"),
              "# not a control: 'paper gone'; type one of: paper out, paper low, paper ok, cover "
              "open, cover closed, drawer open, drawer closed, cutter jam, recover, status");
    EXPECT_EQ(printer.Say("status"),
              "# state: online, paper present, cover closed, drawer closed, cutter ok");
    printer.Say("drawer open");
    // Ending standard input must not stop the printer or undo the drawer state typed before it.
    printer.Process().CloseStdin();
    FarEnd far(printer, GetParam());
    ASSERT_TRUE(far.Opened());
    far.Send(Hex("10 04 01"));
    // 16 is the drawer-open status byte, as in the DrawerOpen case.
    EXPECT_EQ(ToHex(far.Read(1)), "16") << "the state before the end of input is kept";
    printer.Stop();
    // The printer still ends with status 0 after its input ended early.
    EXPECT_EQ(printer.exitStatus, 0);
}

INSTANTIATE_TEST_SUITE_P(Transports, AnswerChannelTest,
                         testing::Values(Transport::PseudoTerminal, Transport::Network),
                         [](const auto& info) { return std::string(TransportName(info.param)); });

} // namespace
