// SPDX-License-Identifier: MIT
// Outputs that cannot be written: refused at start where that can be told, reported in the
// trace where a write fails later. Never a "# preview:" for a file that was not written.
#include "tests/support/port_fixture.h"
#include "tests/tools/printer_fixture.h"
#include "tools/virtual_printer/output_sinks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A folder for a case, with a regular file in it; removed afterwards.
struct Scratch {
    Scratch() {
        dir = fs::temp_directory_path() / ("sinks-" + std::to_string(getpid()));
        fs::create_directories(dir);
        fs::permissions(dir, fs::perms::all | fs::perms::sticky_bit);
        std::ofstream(dir / "file") << "x";
        fs::create_directories(dir / "read-only");
        fs::permissions(dir / "read-only", fs::perms::owner_read | fs::perms::owner_exec |
                                               fs::perms::group_read | fs::perms::group_exec |
                                               fs::perms::others_read | fs::perms::others_exec);
    }
    ~Scratch() { fs::remove_all(dir); }
    std::string operator/(const std::string& name) const { return (dir / name).string(); }
    fs::path dir;
};

struct StartCase {
    std::string name;
    std::string option; // --png or --raw
    std::string path;   // "@" stands for the scratch folder
    std::string message;
    bool asNobody = false; // run as an unprivileged user (root writes into read-only folders)
    friend void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }
};

std::string Resolve(const std::string& path, const Scratch& scratch) {
    return path[0] == '@' ? scratch / path.substr(2) : path;
}

// Whether `setpriv` can run the printer as nobody here; else the reason to skip.
std::string NobodyCannotRun() {
    if (access("/usr/bin/setpriv", X_OK) != 0) {
        return "setpriv is not installed";
    }
    ChildProcess probe({.args = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                 "--clear-groups", VIRTUAL_PRINTER_PATH, "--version"}});
    if (probe.Wait(10s) != 0) {
        return "nobody cannot run " VIRTUAL_PRINTER_PATH " here: " + probe.Stderr();
    }
    return {};
}

class RefusedAtStartTest : public testing::TestWithParam<StartCase> {};

TEST_P(RefusedAtStartTest, StatusOneAndAMessage) {
    const StartCase& c = GetParam();
    if (c.asNobody) {
        if (const std::string reason = NobodyCannotRun(); !reason.empty()) {
            GTEST_SKIP() << reason;
        }
    }
    Scratch scratch;
    const std::string link = scratch / "printer";
    VirtualPrinter::Setup setup{
        .args = {"--link", link, c.option, Resolve(c.path, scratch), "--trace"},
        .link = false,
        .raw = false};
    if (c.asNobody) {
        setup.prefix = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    VirtualPrinter printer(setup);
    EXPECT_EQ(printer.Wait(), 1) << printer.Output();
    EXPECT_NE(printer.Errors().find(c.message), std::string::npos) << printer.Errors();
    EXPECT_EQ(printer.Output().find("# port"), std::string::npos) << "it started regardless";
    EXPECT_FALSE(fs::is_symlink(link));
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, RefusedAtStartTest,
    testing::Values(
        StartCase{"PngUnderAFile", "--png", "@/file/png", "Not a directory"},
        StartCase{"PngOntoAFile", "--png", "@/file", "it is not a directory"},
        StartCase{"PngWhereNothingCanBeMade", "--png", "/proc/virtual-printer-test",
                  "cannot write previews into /proc/virtual-printer-test"},
        StartCase{"PngIntoAnUnwritableFolder", "--png", "/proc", "cannot write previews into"},
        StartCase{"RawUnderAFile", "--raw", "@/file/raw.bin", "Not a directory"},
        StartCase{"RawOntoAFolder", "--raw", "@/read-only", "Is a directory"},
        StartCase{"RawWhereNothingCanBeMade", "--raw", "/proc/virtual-printer-test.bin",
                  "cannot write the raw file /proc/virtual-printer-test.bin"},
        StartCase{"PngReadOnlyForAUser", "--png", "@/read-only/png", "Permission denied", true},
        StartCase{"PngIntoAReadOnlyFolderForAUser", "--png", "@/read-only", "Permission denied",
                  true},
        StartCase{"RawReadOnlyForAUser", "--raw", "@/read-only/raw.bin", "Permission denied",
                  true}),
    [](const auto& info) { return info.param.name; });

// The preview folder goes away while the printer runs: the trace says the preview was not
// written, and never claims it.
TEST(LaterFailureTest, APreviewThatCannotBeWrittenIsReported) {
    VirtualPrinter printer({"--png", ""});
    fs::remove_all(printer.PngDir());
    std::ofstream(printer.PngDir()) << "in the way";
    PortRig rig;
    rig.Use("COM1", printer.Link());
    rig.actions.CutPaper();
    const std::string output = printer.Stop();
    EXPECT_EQ(printer.exitStatus, 0);
    EXPECT_EQ(CountLines(output, "# preview NOT written: " + printer.PngDir() +
                                     "/job-001.png: Not a directory"),
              1)
        << output;
    EXPECT_EQ(CountLines(output, "# preview: "), 0);
    EXPECT_NE(printer.Errors().find("preview NOT written"), std::string::npos);
}

TEST(LaterFailureTest, ARawFileThatFillsUpIsReported) {
    VirtualPrinter printer(VirtualPrinter::Setup{.args = {"--raw", "/dev/full"}, .raw = false});
    PortRig rig;
    rig.Use("COM1", printer.Link());
    rig.actions.CutPaper();
    rig.actions.CutPaper();
    const std::string output = printer.Stop();
    EXPECT_EQ(CountLines(output, "# writing the raw file /dev/full failed (No space left on "
                                 "device); the 0 bytes before are recorded, nothing after"),
              1)
        << output;
}

TEST(RawRecorderTest, AFailedWriteIsReportedOnceWithWhatWasRecorded) {
    RawRecorder recorder;
    ASSERT_EQ(recorder.Open("/dev/full"), "");
    const std::string first = recorder.Write("abc");
    EXPECT_NE(first.find("No space left on device"), std::string::npos) << first;
    EXPECT_EQ(recorder.Write("def"), "") << "reported again";
}

} // namespace
