// SPDX-License-Identifier: MIT
// virtual-printer as a child process at the far end, printer-test's own code driving the send.
#include "commands/errors.h"
#include "tests/support/port_fixture.h"
#include "tests/tools/printer_fixture.h"
#include "tools/virtual_printer/escpos/decoder.h"
#include "tools/virtual_printer/escpos/trace_format.h"

#include <QImage>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

TEST(VirtualPrinterTest, TracesTheTestPrintAndTheChart) {
    VirtualPrinter printer({"--trace", "--png", ""});
    EXPECT_EQ(printer.Port().rfind("/dev/pts/", 0), 0u) << printer.Output();
    PortRig rig;
    rig.Use("COM1", printer.Link());
    rig.actions.PrintTestPage();
    rig.actions.PrintCodePage();
    const std::string trace = printer.Stop();
    EXPECT_EQ(printer.exitStatus, 0);
    EXPECT_FALSE(fs::exists(printer.Link())) << "the link outlived the printer";

    const std::string fortyH = "\"" + std::string(40, 'H') + "\" (40 chars)";
    EXPECT_EQ(CountLines(trace, fortyH), 6) << trace;
    EXPECT_EQ(CountLines(trace, "\u2026 (128 chars)"), 4) << "the chart's runs are shortened";
    EXPECT_EQ(CountLines(trace, "print mode: font A"), 2);
    EXPECT_EQ(CountLines(trace, "print mode: font B"), 2);
    EXPECT_EQ(CountLines(trace, "double height, double width"), 2);
    EXPECT_EQ(CountLines(trace, "GS V 65 72      feed to the cutter plus 72 dots, full cut"), 1);
    EXPECT_EQ(CountLines(trace, "# " + TraceHeader()), 1);
    // The port's own settings come first, as what they are; the program's settings follow.
    const size_t before = trace.find("# line settings before any program opened the port: ");
    const size_t changed = trace.find("# line settings changed: 19200 baud, 8 data bits, no "
                                      "parity, 1 stop bit, XON/XOFF output on, input on");
    EXPECT_NE(before, std::string::npos) << trace;
    EXPECT_NE(changed, std::string::npos);
    EXPECT_LT(before, changed);
    EXPECT_LT(changed, trace.find(fortyH))
        << "the settings were reported after the bytes sent under them";
    EXPECT_EQ(CountLines(trace, "# line settings"), 2);
    EXPECT_EQ(printer.Raw().size(), 259u + 540u);
}

TEST(VirtualPrinterTest, ServesAParallelMappingAndWritesPreviews) {
    VirtualPrinter printer({"--trace"});
    PortRig rig;
    rig.Use("LPT1", printer.Link());
    rig.actions.PulseDrawer();
    rig.actions.CutPaper();
    const std::string trace = printer.Stop();
    EXPECT_EQ(CountLines(trace, "drawer pulse on pin 5"), 1) << trace;
    EXPECT_EQ(CountLines(trace, "partial cut"), 1);
    EXPECT_EQ(ToHex(printer.Raw()), "1B 70 01 32 32 0D 1D 56 42 18");
}

TEST(VirtualPrinterTest, PreviewPerJob) {
    VirtualPrinter printer({"--png", ""});
    PortRig rig;
    rig.Use("COM2", printer.Link());
    rig.actions.PrintTestPage();
    rig.actions.CutPaper();      // ends the first job
    rig.actions.PrintCodePage(); // a job of its own, ended by its cut
    EXPECT_NE(printer.Process().WaitForLine("# preview: " + printer.PngDir() + "/job-002", 20s),
              "");
    const std::string output = printer.Stop();
    const fs::path png = printer.PngDir();
    EXPECT_GT(fs::file_size(png / "job-001.png"), 100u);
    EXPECT_GT(fs::file_size(png / "job-002.png"), 100u);
    EXPECT_FALSE(fs::exists(png / "job-003.png"));
    EXPECT_EQ(CountLines(output, "# preview: "), 2) << output;
}

// --paper-width 58: the previews are 58 mm paper, 464 dots wide; 80 mm is 640.
TEST(VirtualPrinterTest, PaperWidthSetsThePreviewsWidth) {
    for (const auto& [width, dots] : {std::pair{"58", 464}, std::pair{"80", 640}}) {
        VirtualPrinter printer({"--png", "", "--paper-width", width});
        PortRig rig;
        rig.Use("COM2", printer.Link());
        rig.actions.PrintTestPage();
        rig.actions.CutPaper();
        EXPECT_NE(printer.Process().WaitForLine("# preview: ", 20s), "");
        printer.Stop();
        const QImage image((fs::path(printer.PngDir()) / "job-001.png").c_str());
        EXPECT_EQ(image.width(), dots) << width;
    }
}

// The serial send comes last: when it has failed, it asks the printer what is wrong with output
// flow control off for the moment, which lets output go until the printer sends XOFF again.
TEST(VirtualPrinterTest, HoldXoffMakesTheSendTimeOut) {
    VirtualPrinter printer({"--hold-xoff"});
    PortRig rig(300ms);
    rig.Use("LPT1", printer.Link());
    EXPECT_THROW(rig.actions.CutPaper(), DeviceError);
    rig.Use("COM1", printer.Link());
    try {
        rig.actions.CutPaper();
        FAIL() << "the send went through a printer holding XOFF";
    } catch (const SerialPortError& error) {
        EXPECT_EQ(error.Message(), "WriteFile function failed (win error code: 110)");
    }
    printer.Stop();
    EXPECT_EQ(printer.Raw(), "\x10\x04\x02\x10\x04\x04") << "more than the two questions arrived";
}

TEST(VirtualPrinterTest, HangsUpAfterNBytes) {
    VirtualPrinter printer({"--hangup-after", "100"});
    PortRig rig;
    rig.Use("COM1", printer.Link());
    try {
        rig.actions.PrintTestPage(); // the printer goes away at byte 100
    } catch (const SerialPortError&) {
        // The program writes the test print in pieces; a piece after the hang-up fails.
    }
    EXPECT_EQ(printer.Wait(), 0);
    EXPECT_EQ(printer.Raw().size(), 100u);
    EXPECT_FALSE(fs::exists(printer.Link()));
    EXPECT_THROW(rig.actions.CutPaper(), SerialPortError) << "the printer is gone";
}

// --talk-back is still taken (older scripts give it): the port carries the status back, now as
// the answer to the query that asks for it.
TEST(VirtualPrinterTest, TalksBackWhileReceiving) {
    VirtualPrinter printer({"--talk-back"});
    const int port = open(printer.Link().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(port, 0);
    ASSERT_TRUE(WriteAllTo(port, "Hello\n\x10\x04\x01"));
    char status = 0;
    ssize_t n = -1;
    for (int i = 0; i < 250 && n <= 0; ++i) {
        std::this_thread::sleep_for(20ms);
        n = read(port, &status, 1);
    }
    close(port);
    printer.Stop();
    ASSERT_EQ(n, 1);
    EXPECT_EQ(status, 0x12);
}

struct SplitCase {
    std::string name;
    std::string before, after; // hex, sent with a pause of 400 ms between them
    std::string expected;      // a trace line fragment
    friend void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }
};

class PortPauseTest : public testing::TestWithParam<SplitCase> {};

// A pause longer than the printer's idle time inside a command: the command is traced whole
// once its last byte arrives, never as "truncated" plus stray text.
TEST_P(PortPauseTest, APauseInsideACommandDoesNotSplitIt) {
    VirtualPrinter printer({"--trace", "--png", ""});
    const int port = OpenPort(printer.Link());
    ASSERT_TRUE(WriteAllTo(port, Hex(GetParam().before)));
    std::this_thread::sleep_for(400ms);
    ASSERT_TRUE(WriteAllTo(port, Hex(GetParam().after)));
    close(port);
    const std::string trace = printer.Stop();
    EXPECT_EQ(CountLines(trace, GetParam().expected), 1) << trace;
    EXPECT_EQ(CountLines(trace, "truncated"), 0);
    EXPECT_EQ(CountLines(trace, "unknown"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Pauses, PortPauseTest,
    testing::Values(SplitCase{"PrintMode", "1B", "21 30 41 42 0A", "ESC ! 48 "},
                    SplitCase{"Cut", "41 0A 1D 56 41", "10", "full cut"},
                    SplitCase{"SetT", "02 04 80 05 1F", "1B 1F F9 FF", "Set T = 05"}),
    [](const auto& info) { return info.param.name; });

// The Qt set-up makes no noise on standard error, even where XDG_RUNTIME_DIR is not set.
TEST(VirtualPrinterTest, NoWarningsOnANormalRun) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = runtime ? runtime : "";
    unsetenv("XDG_RUNTIME_DIR");
    VirtualPrinter printer({"--trace", "--png", ""});
    if (!saved.empty()) {
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    }
    PortRig rig;
    rig.Use("COM1", printer.Link());
    rig.actions.PrintTestPage();
    rig.actions.CutPaper();
    printer.Stop();
    EXPECT_EQ(printer.exitStatus, 0);
    EXPECT_EQ(printer.Errors(), "");
    EXPECT_TRUE(fs::exists(fs::path(printer.PngDir()) / "job-001.png"));
}

} // namespace
