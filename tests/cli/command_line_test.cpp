// SPDX-License-Identifier: MIT
// The command line as scripts use it: the real program, with no display at all.
#include "tests/ports/detection/sysfs_fixture/fixture_tree.h"
#include "tests/support/action_cases.h"
#include "tests/support/pty_printer.h"
#include "tests/support/subprocess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Handed to RunProgram with every run, so each run here has no display to reach, as scripts do.
const std::vector<std::string> kNoDisplay{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

// Runs the built program at PRINTER_TEST_PATH with the given arguments and extra environment
// pairs; the tests judge it by the returned status, out and err.
ProgramRun PrinterTest(const std::vector<std::string>& args,
                       const std::vector<std::pair<std::string, std::string>>& env = {}) {
    return RunProgram(PRINTER_TEST_PATH, args, env, kNoDisplay);
}

// The command line of an action case: its name and the values the window's boxes would hold.
std::vector<std::string> ArgsOf(const ActionCase& c) {
    // Compared by member-function pointer below, so an action missing from this table gets no
    // action word on its command line.
    const std::pair<void (CommandSet::*)(), const char*> names[] = {
        {&CommandSet::PrintTestPage, "test-print"},
        {&CommandSet::PulseDrawer, "drawer"},
        {&CommandSet::CutPaper, "cut"},
        {&CommandSet::PrintH, "print-h"},
        {&CommandSet::SetT, "set-t"},
        {&CommandSet::SetDefaultT, "set-default-t"}};
    std::vector<std::string> args;
    for (const auto& [action, name] : names) {
        if (action == c.action) {
            args.push_back(name);
        }
    }
    // Only the two set actions take --value, filled from the case's tValue or defaultTValue; a
    // SetT case with tValue "5" gives {"set-t", "--value", "5"}.
    if (c.action == &CommandSet::SetT) {
        args.insert(args.end(), {"--value", c.tValue});
    } else if (c.action == &CommandSet::SetDefaultT) {
        args.insert(args.end(), {"--value", c.defaultTValue});
    }
    if (c.additionalCommand) {
        args.push_back("--additional");
    }
    return args;
}

class CommandLineActionTest : public testing::TestWithParam<ActionCase> {};

// The action goes to a pseudo-terminal mapped to COM2 at 9600 baud; the expected bytes are hex
// text, so Hex(...).size() is the byte count Read waits for (4 for "1D 56 42 18"), and Settings()
// shows the speed the program left on the line.
TEST_P(CommandLineActionTest, BytesReachATerminal) {
    PtyPrinter printer;
    std::vector<std::string> args = ArgsOf(GetParam());
    args.insert(args.end(), {"--port", "COM2", "--baud", "9600"});
    const ProgramRun run = PrinterTest(args, {{"PRINTER_TEST_COM2", printer.SlavePath()}});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ToHex(printer.Read(Hex(GetParam().bytes).size())), GetParam().bytes);
    EXPECT_EQ(printer.Settings().speed, 9600);
}

TEST_P(CommandLineActionTest, BytesReachAFileAndTheDryRun) {
    // The process id keeps the capture file apart from that of another test binary running at
    // once.
    const fs::path capture = fs::path(testing::TempDir()) / ("pt-cli-" + std::to_string(getpid()));
    std::vector<std::string> args = ArgsOf(GetParam());
    args.insert(args.end(), {"--port", capture.string()});
    EXPECT_EQ(PrinterTest(args).status, 0);
    std::ifstream in(capture, std::ios::binary);
    // The whole file, read back after the run, must hold exactly the case's bytes, nothing before
    // or after them.
    EXPECT_EQ(ToHex({std::istreambuf_iterator<char>(in), {}}), GetParam().bytes);
    fs::remove(capture);

    // The last argument is the capture path added above; "-" with --dry-run must print the same
    // bytes on standard output instead.
    args.back() = "-";
    args.push_back("--dry-run");
    const ProgramRun dry = PrinterTest(args);
    EXPECT_EQ(dry.status, 0);
    EXPECT_EQ(ToHex(dry.out), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Actions, CommandLineActionTest, testing::ValuesIn(AllActionCases()),
                         ByName());

// In the cases below, status 1 marks a run that fails on its port or its value and status 2 a
// command line that cannot be understood.
struct FailureCase {
    std::string name;
    std::vector<std::string> args;
    int status;
    std::string errorStart; // what standard error begins with
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class CommandLineFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(CommandLineFailureTest, StatusAndMessage) {
    // COM2 maps to a live pseudo-terminal and COM1 to a path that does not exist, so a case naming
    // COM2 can only fail on its own arguments, never on a missing device.
    PtyPrinter held;
    held.EnableOutputFlowControl();
    std::vector<std::string> args = GetParam().args;
    const ProgramRun run = PrinterTest(args, {{"PRINTER_TEST_COM1", "/dev/printer-test-missing"},
                                              {"PRINTER_TEST_COM2", held.SlavePath()}});
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.status, GetParam().status) << run.err;
    // Only the start of standard error is compared, so a case names just the first words of its
    // message.
    EXPECT_EQ(run.err.substr(0, GetParam().errorStart.size()), GetParam().errorStart) << run.err;
}

// Usage errors all begin with "printer-test:", while a port or value failure gives the program's
// own notice text; the baud cases show that a number with a trailing blank, zero or an unlisted
// rate is refused like text.
INSTANTIATE_TEST_SUITE_P(
    Failures, CommandLineFailureTest,
    testing::Values(
        FailureCase{"MissingDevice",
                    {"cut", "--port", "COM1"},
                    1,
                    "Unable to open com port (win error code: 2)\n"},
        FailureCase{"BadTValue",
                    {"set-t", "--value", "G", "--port", "COM1"},
                    1,
                    "'$G' is not a valid integer value.\n"},
        FailureCase{"UnknownPort",
                    {"cut", "--port", "COM5"},
                    1,
                    "NOTICE:Please select the correct communication port!\n"},
        FailureCase{
            "NoPort", {"test-print"}, 1, "NOTICE:Please select the correct communication port!\n"},
        FailureCase{"DryRunToAnUnknownPort",
                    {"cut", "--dry-run", "--port", "COM5"},
                    1,
                    "NOTICE:Please select the correct communication port!\n"},
        FailureCase{"BadOption", {"cut", "--colour"}, 2, "printer-test: Unknown option 'colour'"},
        FailureCase{"UnknownAction", {"paint"}, 2, "printer-test: unknown action 'paint'"},
        FailureCase{"NoAction", {"--port", "COM1"}, 2, "printer-test: no action given"},
        FailureCase{"TwoActions", {"cut", "drawer"}, 2, "printer-test: more than one action"},
        FailureCase{"MissingValue", {"cut", "--port"}, 2, "printer-test: Missing value"},
        FailureCase{"PathNotInUtf8",
                    {"cut", "--port", "/tmp/printer-test-caf\xE9"},
                    2,
                    "printer-test: argument 3 is not UTF-8 text\n"},
        // A dump of what was sent could be taken for a dry run, or a dry run for a send.
        FailureCase{"HexWithoutDryRun",
                    {"cut", "--hex", "--port", "COM2"},
                    2,
                    "printer-test: --hex goes with --dry-run: it shows the bytes instead of "
                    "sending them\n"},
        // The window's baud box runs any other text at 9600; a script gets told.
        FailureCase{"BaudThatIsNoNumber",
                    {"cut", "--baud", "abc", "--port", "COM2"},
                    2,
                    "printer-test: --baud takes a line speed in bits per second, one of 110, "
                    "300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, "
                    "115200, 128000, 256000; 'abc' is none\n"},
        FailureCase{"BaudThatIsNoRate",
                    {"cut", "--baud", "12345", "--port", "COM2"},
                    2,
                    "printer-test: --baud takes a line speed in bits per second, one of 110, "},
        FailureCase{"BaudZero",
                    {"cut", "--baud", "0", "--dry-run"},
                    2,
                    "printer-test: --baud takes a line speed in bits per second, one of 110, "},
        FailureCase{"BaudWithABlank",
                    {"cut", "--baud", "9600 ", "--port", "COM2"},
                    2,
                    "printer-test: --baud takes a line speed in bits per second, one of 110, "}),
    ByName());

TEST(CommandLineTest, APrinterHoldingXoffFailsAtTheDeadline) {
    PtyPrinter printer;
    printer.EnableOutputFlowControl();
    // The printer side sends XOFF, the VSTOP character the serial layer sets, so the program's
    // output is held and its write can only end at the deadline.
    printer.Send("\x13");
    const auto start = std::chrono::steady_clock::now();
    // The slave path itself is given as the port, with no mapping in the environment.
    const ProgramRun run = PrinterTest({"cut", "--port", printer.SlavePath(), "--json"}, {});
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("WriteFile function failed (win error code: 110)\nPort: ", 0), 0u)
        << run.err;
    EXPECT_NE(run.out.find("\"result\":\"failed\""), std::string::npos) << run.out;
    // At least 1.4 s shows the send waited for its deadline instead of failing at once; under 5 s
    // shows the deadline, not the printer, ended it.
    EXPECT_GE(elapsed, 1400ms);
    EXPECT_LT(elapsed, 5000ms);
}

// A write that no signal ends (a preloaded write that sleeps through them for 6 s): the send is
// given up a second past its deadline with the message of the write's time-out.
TEST(CommandLineTest, AWriteThatNoSignalEndsIsGivenUp) {
    PtyPrinter printer;
    const auto start = std::chrono::steady_clock::now();
    const ProgramRun run =
        PrinterTest({"cut", "--port", "COM2"}, {{"PRINTER_TEST_COM2", printer.SlavePath()},
                                                {"LD_PRELOAD", STUCK_WRITE_SHIM_PATH}});
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("WriteFile function failed (win error code: 110)\nPort: COM2 (", 0), 0u)
        << run.err;
    // The lower bound follows the opening comment: the send ends about a second after its
    // deadline, not at it.
    EXPECT_GE(elapsed, 2400ms);
    EXPECT_LT(elapsed, 5000ms);
}

TEST(CommandLineTest, DryRunHexAndJson) {
    const ProgramRun hex = PrinterTest({"cut", "--dry-run", "--hex"});
    // One line of the dump: the offset, the bytes in hex padded to full width, then the bytes as
    // text with '.' for each that does not print.
    EXPECT_EQ(hex.out, "00000000  1d 56 42 18                                       |.VB.|\n");
    const ProgramRun json = PrinterTest({"chart", "--dry-run", "--json", "--port", "LPT2"});
    // LPT2 maps to /dev/lp1 with no variable set, and the counts match the verbose dry run in
    // command_line_result_test.cpp: 540 bytes in 522 writes.
    EXPECT_EQ(json.out, "{\"action\":\"chart\",\"port\":\"LPT2\",\"device\":\"/dev/lp1\","
                        "\"kind\":\"device\",\"result\":\"dry-run\",\"bytes\":540,"
                        "\"writes\":522}\n");
}

TEST(CommandLineTest, ListPortsFromTheDetectionFixture) {
    // The fixture provides a detected USB printer and its node usb/lp0 under the test's own sys
    // and dev roots, so the list does not depend on the machine's devices.
    FixtureTree tree;
    tree.UsbPrinter(0, 1, {"EPSON", "TM-T20II"}, "MFG:EPSON;MDL:TM-T20II;");
    tree.Node("usb/lp0", 0660);
    const std::string sys = tree.Roots().sys, dev = tree.Roots().dev;
    const ProgramRun text = PrinterTest({"--list-ports", "--sys-root", sys, "--dev-root", dev},
                                        {{"PRINTER_TEST_COM1", "/dev/ttyUSB0"}});
    EXPECT_EQ(text.status, 0);
    // Text rows are tab-separated: port name, device, kind; LPT1 keeps its default device and COM1
    // takes the environment's mapping.
    EXPECT_NE(text.out.find("LPT1\t/dev/lp0\tdevice\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("COM1\t/dev/ttyUSB0\tserial\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("/dev/usb/lp0\tEPSON TM-T20II"), std::string::npos) << text.out;
    const ProgramRun json =
        PrinterTest({"--list-ports", "--json", "--sys-root", sys, "--dev-root", dev});
    EXPECT_NE(json.out.find("{\"path\":\"/dev/usb/lp0\""), std::string::npos) << json.out;
    // The JSON must open with the ports array, LPT1 first; detected printers appear as objects
    // keyed by path.
    EXPECT_EQ(json.out.rfind("{\"ports\":[{\"name\":\"LPT1\",\"device\":\"/dev/lp0\","
                             "\"kind\":\"device\"}",
                             0),
              0u)
        << json.out;
}

// A mapping with a line break or a tab would forge a line of the list: it is refused, and the
// list is not printed at all.
TEST(CommandLineTest, ListPortsRefusesAMappingThatWouldBreakItsLines) {
    // The first mapping would add a whole forged COM9 row, the second an extra column.
    for (const std::string mapping : {"/dev/lp0\nCOM9\t/dev/forged\tserial", "/dev/lp0\tx"}) {
        const ProgramRun text = PrinterTest({"--list-ports"}, {{"PRINTER_TEST_LPT1", mapping}});
        EXPECT_EQ(text.status, 2);
        EXPECT_EQ(text.out, "");
        EXPECT_NE(text.err.find("PRINTER_TEST_LPT1"), std::string::npos) << text.err;
        // The variable is named in the message, but its value must not appear with the raw tab
        // that would forge a row.
        EXPECT_EQ(text.err.find("COM9\t"), std::string::npos) << "shown unescaped: " << text.err;
    }
}

// A mapping holds whatever bytes the environment gave; the JSON stays valid.
TEST(CommandLineTest, ListPortsJsonEscapesAMappingThatIsNotUtf8) {
    const ProgramRun json =
        PrinterTest({"--list-ports", "--json"}, {{"PRINTER_TEST_COM1", "/tmp/a\\b\"c\xFF"}});
    // Backslash and quote come out escaped and the byte 0xFF, not valid UTF-8, as U+FFFD.
    EXPECT_NE(json.out.find(R"("device":"/tmp/a\\b\"c\ufffd")"), std::string::npos) << json.out;
}

// A mapping that is neither a device path nor a network printer stops the program before it
// does anything, naming the variable; nothing is written where the mapping would have led.
TEST(CommandLineTest, AMappingThatIsNoPathNorNetworkPrinterIsAUsageError) {
    // A relative name, unique by process id, is neither a device path nor a network printer.
    const std::string relative = "printer-test-mapping-" + std::to_string(getpid());
    const std::vector<std::vector<std::string>> runs{
        {"cut", "--port", "LPT1"}, {"--list-ports"}, {"cut", "--dry-run"}};
    for (const std::vector<std::string>& args : runs) {
        const ProgramRun run = PrinterTest(args, {{"PRINTER_TEST_LPT1", relative}});
        EXPECT_EQ(run.status, 2) << args[0];
        EXPECT_EQ(run.out, "") << args[0];
        EXPECT_EQ(
            run.err.rfind("printer-test: The port mapping PRINTER_TEST_LPT1 cannot be used", 0), 0u)
            << run.err;
        // The message quotes the variable's value between curly quotes.
        EXPECT_NE(run.err.find("PRINTER_TEST_LPT1=\u201c" + relative + "\u201d"), std::string::npos)
            << run.err;
        // A relative path opened for writing would create a file in the working folder; its
        // absence shows nothing was opened.
        EXPECT_FALSE(fs::exists(relative)) << "a file was created in the working folder";
        fs::remove(relative);
    }
    // A network address with a trailing blank is refused and the message says the value is blank.
    const ProgramRun blank =
        PrinterTest({"cut", "--port", "COM2"}, {{"PRINTER_TEST_COM2", "tcp://127.0.0.1:1 "}});
    EXPECT_EQ(blank.status, 2);
    EXPECT_NE(blank.err.find("PRINTER_TEST_COM2"), std::string::npos) << blank.err;
    EXPECT_NE(blank.err.find("blank"), std::string::npos) << blank.err;
}

TEST(CommandLineTest, HelpAndVersion) {
    const ProgramRun help = PrinterTest({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--list-ports"), std::string::npos);
    const ProgramRun helpAll = PrinterTest({"--help-all"});
    EXPECT_EQ(helpAll.status, 0) << helpAll.err;
    EXPECT_NE(helpAll.out.find("--list-ports"), std::string::npos);
    const ProgramRun version = PrinterTest({"--version"});
    EXPECT_EQ(version.out, "printer-test 1.01\n");
}

struct OutputCase {
    std::string name;
    std::vector<std::string> args; // "FILE" stands for a capture file
    std::string redirect;          // of standard output, for the shell
};

void PrintTo(const OutputCase& c, std::ostream* out) {
    *out << c.name;
}

class CommandLineOutputTest : public testing::TestWithParam<OutputCase> {};

// Output that cannot be written fails the run: a script must not take a lost dump for one.
TEST_P(CommandLineOutputTest, AnUnwritableStandardOutputFails) {
    const fs::path capture = fs::path(testing::TempDir()) / ("pt-out-" + std::to_string(getpid()));
    // The shell execs the program with $0 as its path and "$@" as its arguments, so the redirect
    // applies to the program itself: >/dev/full makes every write fail, >&- leaves standard output
    // closed.
    std::vector<std::string> args{"-c", "exec \"$0\" \"$@\" " + GetParam().redirect,
                                  PRINTER_TEST_PATH};
    for (const std::string& arg : GetParam().args) {
        args.push_back(arg == "FILE" ? capture.string() : arg);
    }
    const ProgramRun run = RunProgram("/bin/sh", args, {}, kNoDisplay);
    // The capture file is removed before the checks, so a failed expectation leaves no file
    // behind.
    fs::remove(capture);
    EXPECT_EQ(run.status, 1) << run.err;
    // Only the start is fixed; the reason after it differs between a full disk and a closed
    // descriptor.
    EXPECT_EQ(run.err.rfind("printer-test: cannot write to standard output: ", 0), 0u) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, CommandLineOutputTest,
    testing::Values(
        OutputCase{"DryRunToAFullDisk", {"cut", "--dry-run"}, ">/dev/full"},
        OutputCase{"HexDumpToAClosedOutput", {"chart", "--dry-run", "--hex"}, ">&-"},
        OutputCase{"ResultOfASendToAFullDisk", {"cut", "--port", "FILE", "--json"}, ">/dev/full"},
        OutputCase{"PortListToAFullDisk", {"--list-ports"}, ">/dev/full"},
        OutputCase{"VersionToAClosedOutput", {"--version"}, ">&-"},
        OutputCase{"HelpAllToAFullDisk", {"--help-all"}, ">/dev/full"},
        OutputCase{"HelpAllToAClosedOutput", {"--help-all"}, ">&-"}),
    ByName());

// A send that prints nothing needs no standard output.
TEST(CommandLineTest, ASendWithStandardOutputClosedSucceeds) {
    const fs::path capture = fs::path(testing::TempDir()) / ("pt-out-" + std::to_string(getpid()));
    // The cut action's bytes go to the capture file while standard output is closed; a send
    // without --json or --verbose writes nothing there.
    const ProgramRun run = RunProgram(
        "/bin/sh", {"-c", "exec \"$0\" \"$@\" >&-", PRINTER_TEST_PATH, "cut", "--port", capture},
        {}, kNoDisplay);
    std::ifstream in(capture, std::ios::binary);
    // The bytes must reach the file even though standard output was closed throughout.
    EXPECT_EQ(ToHex({std::istreambuf_iterator<char>(in), {}}), "1D 56 42 18");
    fs::remove(capture);
    EXPECT_EQ(run.status, 0) << run.err;
}

} // namespace
