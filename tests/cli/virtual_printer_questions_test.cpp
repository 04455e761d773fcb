// SPDX-License-Identifier: MIT
// status, find-baud and a failed send through the real command line against the real
// virtual-printer, in each of its states, on its pseudo-terminal and over TCP: both programs as
// they are shipped, nothing in between.
#include "tests/cli/status_json.h"
#include "tests/support/subprocess.h"
#include "tests/tools/far_end.h"
#include "tests/tools/printer_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <chrono>
#include <utility>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Transport = FarEnd::Transport;

namespace {

// Handed to RunProgram after the (empty) added environment for every run in this file.
const std::vector<std::string> kNoDisplay{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

// Runs the shipped program with the given arguments and no added environment. The port always
// comes from the command line.
ProgramRun PrinterTest(const std::vector<std::string>& args) {
    return RunProgram(PRINTER_TEST_PATH, args, {}, kNoDisplay);
}

// The printer in the state the options and the lines typed on its standard input give.
std::unique_ptr<VirtualPrinter> StartPrinter(Transport transport, std::vector<std::string> options,
                                             const std::vector<std::string>& lines = {}) {
    // Network is chosen only for Transport::Network; any other transport gets the pseudo-terminal.
    // Each typed line must be answered with a reply that starts with "# state: ". The rfind at
    // position 0 is a prefix test, so a rejected line fails the test before any question is asked.
    auto printer = std::make_unique<VirtualPrinter>(VirtualPrinter::Setup{
        .args = std::move(options), .network = transport == Transport::Network, .controls = true});
    for (const std::string& line : lines) {
        EXPECT_EQ(printer->Say(line).rfind("# state: ", 0), 0u) << line;
    }
    return printer;
}

std::string PortOf(const VirtualPrinter& printer, Transport transport) {
    return transport == Transport::PseudoTerminal
               ? printer.Link()
               : "127.0.0.1:" + std::to_string(printer.TcpPort());
}

// The whole status is bounded even when nothing answers.
constexpr double kStatusBoundSeconds = 3.0;

// One printer state. Options set it at start and typed lines set it while running; the pairs of
// cases show that both routes give the same answers. The Typed cases leave moreLines empty and
// check fewer JSON keys.
struct StateCase {
    std::string name;
    std::vector<std::string> options; // at start
    std::vector<std::string> lines;   // typed on its standard input
    bool cutFirst;                    // a cut goes out before the question
    int exitStatus;
    // Found after a newline with no newline required after it, so "Status: no answer (" matches
    // whatever reason the program puts in the brackets.
    std::string statusLine;             // the words' "Status:" line, or its beginning for no answer
    std::vector<std::string> moreLines; // other lines in the words
    // Compared with QJsonValue equality, so a string, a boolean and null must each match exactly.
    // Keys left out here are checked only for presence, by ExpectStatusKeys.
    std::vector<std::pair<const char*, QJsonValue>> json; // keys with their values
};

const QJsonValue kNull(QJsonValue::Null);

// Builds seven expected keys for a printer that answered. With identity false, maker and model
// must be null; the offline cases expect this, and their text says identity was not asked.
std::vector<std::pair<const char*, QJsonValue>> Answered(const char* status, const char* paper,
                                                         const char* cover, const char* drawer,
                                                         bool offline, bool identity) {
    return {{"status", status},
            {"paper", paper},
            {"cover", cover},
            {"drawer_pin3", drawer},
            {"offline", offline},
            {"maker", identity ? QJsonValue("printer-test") : kNull},
            {"model", identity ? QJsonValue("virtual-printer") : kNull}};
}

// Exit statuses follow the printer's state: 0 when ready (paper near its end or drawer high
// included), 3 when not ready, 1 when the printer is silent. CutterJammedBeforeACut shows that a
// jammed cutter stays ready until a cut has been tried.
const StateCase kStates[] = {
    {"Ready",
     {},
     {},
     false,
     0,
     "Status: ready",
     {"Maker: printer-test", "Model: virtual-printer"},
     Answered("ready", "present", "closed", "low", false, true)},
    {"PaperNearEnd",
     {"--paper", "low"},
     {},
     false,
     0,
     "Status: ready, paper near its end",
     {"Paper: near its end"},
     Answered("ready", "near end", "closed", "low", false, true)},
    {"PaperNearEndTyped",
     {},
     {"paper low"},
     false,
     0,
     "Status: ready, paper near its end",
     {},
     Answered("ready", "near end", "closed", "low", false, true)},
    {"PaperOut",
     {"--paper", "out"},
     {},
     false,
     3,
     "Status: not ready (out of paper, offline)",
     {"Paper: out", "Identity: not asked while the printer is offline"},
     Answered("not ready", "out", "closed", "low", true, false)},
    {"PaperOutTyped",
     {},
     {"paper out"},
     false,
     3,
     "Status: not ready (out of paper, offline)",
     {},
     Answered("not ready", "out", "closed", "low", true, false)},
    {"PaperBackIn",
     {"--paper", "out"},
     {"paper ok"},
     false,
     0,
     "Status: ready",
     {},
     Answered("ready", "present", "closed", "low", false, true)},
    {"CoverOpen",
     {"--cover", "open"},
     {},
     false,
     3,
     "Status: not ready (cover open, offline)",
     {"Cover: open"},
     Answered("not ready", "present", "open", "low", true, false)},
    {"DrawerOpen",
     {"--drawer", "open"},
     {},
     false,
     0,
     "Status: ready",
     {"Drawer sensor: high (\"open\" on most drawers)"},
     Answered("ready", "present", "closed", "high", false, true)},
    {"DrawerOpenTyped",
     {},
     {"drawer open"},
     false,
     0,
     "Status: ready",
     {},
     Answered("ready", "present", "closed", "high", false, true)},
    // A jammed cutter shows once a cut has failed on it.
    {"CutterJammedBeforeACut",
     {"--cutter", "jammed"},
     {},
     false,
     0,
     "Status: ready",
     {"Cutter: no error"},
     Answered("ready", "present", "closed", "low", false, true)},
    {"CutterJammed",
     {"--cutter", "jammed"},
     {},
     true,
     3,
     "Status: not ready (offline, waiting for recovery (press FEED), cutter error, an error "
     "occurred)",
     {"Cutter: cutter error"},
     {{"status", "not ready"},
      {"cutter_error", true},
      {"waiting_for_recovery", true},
      {"offline", true},
      {"paper", "present"}}},
    {"CutterJamTyped",
     {},
     {"cutter jam"},
     true,
     3,
     "Status: not ready (offline, waiting for recovery (press FEED), cutter error, an error "
     "occurred)",
     {},
     {{"status", "not ready"}, {"cutter_error", true}}},
    {"Silent",
     {"--silent"},
     {},
     false,
     1,
     "Status: no answer (",
     {"Paper: not reported", "Maker: not reported"},
     {{"status", "no answer"},
      {"paper", kNull},
      {"cover", kNull},
      {"drawer_pin3", kNull},
      {"offline", kNull},
      {"cutter_error", kNull},
      {"maker", kNull}}},
};

// Pairs each state with a transport. OnBothTransports expands kStates so that every state runs on
// the pseudo-terminal and over TCP.
struct StateParam {
    Transport transport;
    StateCase state;
};

void PrintTo(const StateParam& p, std::ostream* out) {
    *out << TransportName(p.transport) << " " << p.state.name;
}

class StatusAgainstVirtualPrinter : public testing::TestWithParam<StateParam> {};

TEST_P(StatusAgainstVirtualPrinter, ExitStatusWordsAndJson) {
    const StateCase& c = GetParam().state;
    const Transport transport = GetParam().transport;
    const auto printer = StartPrinter(transport, c.options, c.lines);
    // An empty port means the printer did not come up, and its errors are shown instead of running
    // commands against nothing.
    ASSERT_FALSE(printer->Port().empty()) << printer->Errors();
    const std::string port = PortOf(*printer, transport);
    // The cut must be accepted (exit 0), and the printer must log "# cut not made" within ten
    // seconds. Only then is the cutter error in place, before status asks about it.
    if (c.cutFirst) {
        const ProgramRun cut = PrinterTest({"cut", "--port", port});
        ASSERT_EQ(cut.status, 0) << "the printer takes the cut and then fails at it\n" << cut.err;
        ASSERT_NE(printer->Process().WaitForLine("# cut not made", 10s), "");
    }

    const ProgramRun text = PrinterTest({"status", "--port", port});
    EXPECT_EQ(text.status, c.exitStatus) << text.out << text.err;
    // Only the pseudo-terminal port line carries a speed, 19200, because no --baud is given; the
    // TCP line is just the port.
    const std::string portLine = transport == Transport::PseudoTerminal
                                     ? "Port: " + port + " (19200 baud)"
                                     : "Port: " + port;
    EXPECT_EQ(text.out.substr(0, text.out.find('\n')), portLine);
    EXPECT_NE(text.out.find("\n" + c.statusLine), std::string::npos) << text.out;
    for (const std::string& line : c.moreLines) {
        EXPECT_NE(text.out.find("\n" + line + "\n"), std::string::npos) << line << "\n" << text.out;
    }

    const ProgramRun json = PrinterTest({"status", "--port", port, "--json"});
    EXPECT_EQ(json.status, c.exitStatus) << json.err;
    const QJsonObject object = JsonOf(json);
    ExpectStatusKeys(object, json.out);
    for (const auto& [key, value] : c.json) {
        EXPECT_EQ(object[key], value) << key << " in " << json.out;
    }
    EXPECT_EQ(object["kind"].toString(),
              transport == Transport::PseudoTerminal ? "serial" : "network");
    // The default equals kStatusBoundSeconds (3.0), so a missing or non-numeric seconds fails,
    // just as a run of three seconds or more does.
    EXPECT_LT(object["seconds"].toDouble(kStatusBoundSeconds), kStatusBoundSeconds);
    // Each reply is the byte the printer's state gives, in hex, or null.
    const QJsonObject replies = object["replies"].toObject();
    // The DLE EOT 4 reply is null exactly in the cases that expect exit 1; only Silent does, on
    // either transport.
    EXPECT_EQ(replies["DLE EOT 4"].isNull(), c.exitStatus == 1) << json.out;
}

INSTANTIATE_TEST_SUITE_P(States, StatusAgainstVirtualPrinter,
                         testing::ValuesIn(OnBothTransports<StateParam>(kStates)),
                         [](const auto& info) {
                             // Test names such as the transport name, an underscore, then the
                             // state name keep each state and transport pair apart.
                             return std::string(TransportName(info.param.transport)) + "_" +
                                    info.param.state.name;
                         });

// The bytes the speed search sent, as the printer's trace names them: only DLE EOT queries.
void ExpectOnlyStatusQueries(VirtualPrinter& printer) {
    // Stop ends the printer and gives back its trace. The loop reads each line that follows a
    // newline, so the trace's first line is never counted. Lines starting with '#' are notes and
    // are skipped. Every other non-empty line counts as a command and must contain "DLE EOT ", and
    // at least one must appear. For example, "x\nDLE EOT 1\n# note\n" counts one command.
    const std::string trace = printer.Stop();
    int commands = 0;
    size_t at = 0;
    while ((at = trace.find('\n', at)) != std::string::npos) {
        // For the last line, with no newline after it, find gives npos and substr takes the rest
        // of the trace.
        const std::string line = trace.substr(at + 1, trace.find('\n', at + 1) - at - 1);
        ++at;
        if (!line.empty() && line[0] != '#') {
            ++commands;
            EXPECT_NE(line.find("DLE EOT "), std::string::npos) << line;
        }
    }
    EXPECT_GT(commands, 0) << trace;
}

struct SearchCase {
    std::string name;
    std::vector<std::string> options;
    int exitStatus;
    std::string words;
    QJsonValue baud;
};

void PrintTo(const SearchCase& c, std::ostream* out) {
    *out << c.name;
}

class FindBaudAgainstVirtualPrinter : public testing::TestWithParam<SearchCase> {};

// A pseudo-terminal has no line speed of its own: the printer answers at the first speed tried.
TEST_P(FindBaudAgainstVirtualPrinter, ExitStatusWordsAndJson) {
    const SearchCase& c = GetParam();
    std::vector<std::string> options = c.options;
    // --trace makes the printer record what it received, which ExpectOnlyStatusQueries reads once
    // both runs are done.
    options.emplace_back("--trace");
    const auto printer = StartPrinter(Transport::PseudoTerminal, options);
    const ProgramRun text = PrinterTest({"find-baud", "--port", printer->Link()});
    EXPECT_EQ(text.status, c.exitStatus) << text.err;
    // A prefix test, so Silent's words can carry any reason after "No answer at any speed (".
    EXPECT_EQ(text.out.rfind(c.words, 0), 0u) << text.out;

    const ProgramRun json = PrinterTest({"find-baud", "--port", printer->Link(), "--json"});
    EXPECT_EQ(json.status, c.exitStatus);
    const QJsonObject object = JsonOf(json);
    EXPECT_EQ(object["baud"], c.baud) << json.out;
    EXPECT_TRUE(object["tried"].isArray());
    // The default of 6.0 makes a missing seconds fail the bound.
    EXPECT_LT(object["seconds"].toDouble(6.0), 6.0) << "the whole search is bounded";
    ExpectOnlyStatusQueries(*printer);
}

INSTANTIATE_TEST_SUITE_P(
    States, FindBaudAgainstVirtualPrinter,
    testing::Values(
        SearchCase{"Ready", {}, 0, "The printer answers at 9600 baud\n", 9600},
        // Real-time queries are answered while it is offline.
        SearchCase{"PaperOut", {"--paper", "out"}, 0, "The printer answers at 9600 baud\n", 9600},
        SearchCase{"Silent", {"--silent"}, 1, "No answer at any speed (", kNull}),
    [](const auto& info) { return info.param.name; });

// Over TCP there is no speed to search for. Standard error gives the one-line message with exit 1,
// while the JSON gives a null baud and a detail naming the port, the reason and what to choose
// instead.
TEST(FindBaudAgainstVirtualPrinter, ANetworkPrinterHasNoSpeedToFind) {
    const auto printer = StartPrinter(Transport::Network, {});
    const std::string port = PortOf(*printer, Transport::Network);
    const ProgramRun text = PrinterTest({"find-baud", "--port", port});
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.err, "Only a serial port has a speed to find.\n");
    const ProgramRun json = PrinterTest({"find-baud", "--port", port, "--json"});
    EXPECT_EQ(json.status, 1);
    const QJsonObject object = JsonOf(json);
    EXPECT_TRUE(object["baud"].isNull());
    EXPECT_EQ(object["detail"].toString().toStdString(),
              "Port: " + port +
                  "\nReason: A network printer has no line speed to search for\nChoose a serial "
                  "port (COM1 to COM4, or a /dev/tty... path) to find its speed.");
}

// The cut's write limit (100 ms a byte and a second), the second the question may add, and a
// process start.
constexpr auto kFailedCutBound = 1400ms + 1s + 500ms;

// One state in which the printer holds XOFF. The report is the line the failed cut's detail must
// contain, with a full stop added.
struct StallCase {
    std::string name;
    std::vector<std::string> options;
    std::vector<std::string> lines;
    bool cutFirst; // a cut the printer takes and fails at, before the one that fails to go out
    std::string report;
};

void PrintTo(const StallCase& c, std::ostream* out) {
    *out << c.name;
}

class FailedCutAgainstVirtualPrinter : public testing::TestWithParam<StallCase> {};

// A cut to a printer that holds XOFF fails as before, and its detail says what the printer says.
TEST_P(FailedCutAgainstVirtualPrinter, TheDetailSaysWhatThePrinterReports) {
    const StallCase& c = GetParam();
    const auto printer = StartPrinter(Transport::PseudoTerminal, c.options, c.lines);
    // The first cut is accepted and fails at the printer ("# cut not made"), which leaves the
    // cutter error that the second cut's report then names.
    if (c.cutFirst) {
        ASSERT_EQ(PrinterTest({"cut", "--port", printer->Link()}).status, 0);
        ASSERT_NE(printer->Process().WaitForLine("# cut not made", 10s), "");
    }
    // Must hold before the clock starts, so the time measured below belongs to the failing cut
    // alone.
    ASSERT_TRUE(WaitUntilPortHeld(printer->Link()));
    const auto start = Clock::now();
    const ProgramRun run = PrinterTest({"cut", "--port", printer->Link(), "--json"});
    // The bound works out to 1400 ms + 1 s + 500 ms = 2.9 s.
    EXPECT_LT(Clock::now() - start, kFailedCutBound);
    EXPECT_EQ(run.status, 1);
    // Standard error: the message as the error box shows it, the detail beneath it.
    EXPECT_EQ(run.err.rfind("WriteFile function failed (win error code: 110)\n", 0), 0u) << run.err;
    // The report sits on a line of its own, ending with a full stop, below the message on standard
    // error. The same line must appear in the JSON detail.
    EXPECT_NE(run.err.find("\n" + c.report + ".\n"), std::string::npos) << run.err;
    const QJsonObject object = JsonOf(run);
    EXPECT_EQ(object["result"].toString(), "failed");
    EXPECT_EQ(object["message"].toString(), "WriteFile function failed (win error code: 110)");
    const std::string detail = object["detail"].toString().toStdString();
    EXPECT_NE(detail.find("\n" + c.report + ".\n"), std::string::npos) << detail;
    EXPECT_NE(detail.find("(it holds XOFF)"), std::string::npos) << detail;
}

// A printer holding XOFF with no fault still fails the cut. Its detail then says the printer
// reports nothing wrong, rather than naming a fault.
INSTANTIATE_TEST_SUITE_P(
    States, FailedCutAgainstVirtualPrinter,
    testing::Values(
        StallCase{"PaperOut", {"--paper", "out"}, {}, false, "The printer reports: out of paper"},
        StallCase{"PaperOutTyped", {}, {"paper out"}, false, "The printer reports: out of paper"},
        StallCase{"CoverOpen", {"--cover", "open"}, {}, false, "The printer reports: cover open"},
        StallCase{"CutterJammed",
                  {"--cutter", "jammed"},
                  {},
                  true,
                  "The printer reports: an error occurred"},
        StallCase{"HoldingXoffWithNothingWrong",
                  {"--hold-xoff"},
                  {},
                  false,
                  "The printer reports nothing wrong with paper, cover or errors"}),
    [](const auto& info) { return info.param.name; });

} // namespace
