// SPDX-License-Identifier: MIT
// Outputs that cannot be written: refused at start where that can be told, reported in the
// trace where a write fails later. Never a "# preview:" for a file that was not written.
#include "tests/support/port_fixture.h"
#include "tests/support/test_names.h"
#include "tests/tools/printer_fixture.h"
#include "tools/virtual_printer/output_sinks.h"

#include <gtest/gtest.h>

#include <QImage>

#include <fstream>
#include <iterator>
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

struct NumberingCase {
    std::string name;
    std::vector<std::string> present; // files in the folder at start
    std::string first;                // this run's first preview
};

void PrintTo(const NumberingCase& c, std::ostream* out) {
    *out << c.name;
}

class PreviewNumberingTest : public testing::TestWithParam<NumberingCase> {};

// A run goes on after the highest preview the folder holds, so that no earlier preview is
// overwritten or mixed with this run's.
TEST_P(PreviewNumberingTest, GoesOnAfterTheHighestPreview) {
    Scratch scratch;
    const fs::path dir = scratch.dir / "png";
    fs::create_directories(dir);
    for (const std::string& name : GetParam().present) {
        std::ofstream(dir / name) << "earlier";
    }
    PreviewWriter previews;
    ASSERT_EQ(previews.Prepare(dir.string()), "");
    EXPECT_EQ(previews.NextPath(), (dir / GetParam().first).string());
    EXPECT_TRUE(previews.Announcement().starts_with(
        "previews of this run: " + (dir / GetParam().first).string() + " on"))
        << previews.Announcement();
    QImage receipt(8, 8, QImage::Format_Grayscale8);
    receipt.fill(255);
    ASSERT_EQ(previews.Write(receipt), "");
    EXPECT_GT(fs::file_size(dir / GetParam().first), 7u);
    for (const std::string& name : GetParam().present) {
        std::ifstream in(dir / name);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "earlier") << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Folders, PreviewNumberingTest,
    testing::Values(
        NumberingCase{"Empty", {}, "job-001.png"},
        NumberingCase{"AnEarlierRun", {"job-001.png", "job-002.png", "job-003.png"}, "job-004.png"},
        NumberingCase{"WithGaps", {"job-002.png", "job-007.png"}, "job-008.png"},
        NumberingCase{"PastAThousand", {"job-999.png", "job-1000.png"}, "job-1001.png"},
        NumberingCase{
            "OtherFilesCountNot",
            {"job-9.png", "job-012.png.part", "job-x12.png", "notes-050.png", "job-020.PNG"},
            "job-001.png"}),
    ByName());

// A file that appears under the next name after the start (another printer writing into the
// same folder) is kept, and this run goes on after it.
TEST(PreviewWriterTest, AFileThatAppearsMeanwhileIsKept) {
    Scratch scratch;
    PreviewWriter previews;
    ASSERT_EQ(previews.Prepare(scratch.dir.string()), "");
    std::ofstream(scratch.dir / "job-001.png") << "another printer's";
    QImage receipt(8, 8, QImage::Format_Grayscale8);
    receipt.fill(255);
    EXPECT_NE(previews.Write(receipt), "");
    std::ifstream in(scratch.dir / "job-001.png");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "another printer's");
    EXPECT_EQ(previews.NextPath(), (scratch.dir / "job-002.png").string());
    EXPECT_EQ(previews.Write(receipt), "");
}

// A receipt in progress is written under the number it will keep, replaced as it grows and at
// its cut, and the next receipt takes the next number; no other file is left in the folder.
TEST(PreviewWriterTest, AReceiptInProgressIsReplacedUnderItsNumber) {
    Scratch scratch;
    const fs::path dir = scratch.dir / "png";
    PreviewWriter previews;
    ASSERT_EQ(previews.Prepare(dir.string()), "");
    const std::string first = (dir / "job-001.png").string();
    for (int rows : {10, 20}) {
        EXPECT_EQ(previews.WriteInProgress(QImage(640, rows, QImage::Format_Mono)), "");
        EXPECT_EQ(QImage(QString::fromStdString(first)).height(), rows);
        EXPECT_EQ(previews.NextPath(), first);
    }
    EXPECT_EQ(previews.Write(QImage(640, 30, QImage::Format_Mono)), "");
    EXPECT_EQ(QImage(QString::fromStdString(first)).height(), 30);
    EXPECT_EQ(previews.WriteInProgress(QImage(640, 5, QImage::Format_Mono)), "");
    EXPECT_EQ(QImage(QString::fromStdString((dir / "job-002.png").string())).height(), 5);
    EXPECT_EQ(QImage(QString::fromStdString(first)).height(), 30) << "a finished one was replaced";
    const mode_t mask = umask(0);
    umask(mask);
    int files = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        ++files;
        EXPECT_EQ(static_cast<mode_t>(entry.status().permissions()), 0644 & ~mask)
            << entry.path() << " is not made as a file opened with mode 0644";
    }
    EXPECT_EQ(files, 2);
}

// Another program's file put in place of a receipt in progress is not replaced.
TEST(PreviewWriterTest, AnotherProgramsFileIsNotReplaced) {
    Scratch scratch;
    PreviewWriter previews;
    const fs::path dir = scratch.dir / "png";
    ASSERT_EQ(previews.Prepare(dir.string()), "");
    ASSERT_EQ(previews.WriteInProgress(QImage(640, 10, QImage::Format_Mono)), "");
    const fs::path first = dir / "job-001.png";
    fs::remove(first);
    std::ofstream(first) << "another printer's";
    EXPECT_NE(previews.Write(QImage(640, 20, QImage::Format_Mono)), "");
    std::ifstream in(first);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "another printer's");
}

// Two runs of the printer into one folder: the second says where its previews go and leaves the
// first one's as they were.
TEST(PreviewWriterTest, ARestartKeepsTheEarlierPreviews) {
    Scratch scratch;
    const std::string dir = scratch / "png";
    std::string firstPreview;
    {
        VirtualPrinter printer({"--png", dir});
        EXPECT_EQ(
            CountLines(printer.Output(), "# previews of this run: " + dir + "/job-001.png on"), 1)
            << printer.Output();
        PortRig rig;
        rig.Use("COM1", printer.Link());
        rig.actions.PrintTestPage();
        rig.actions.CutPaper();
        EXPECT_NE(printer.Process().WaitForLine("# preview: " + dir + "/job-001.png", 20s), "");
        printer.Stop();
        std::ifstream in(dir + "/job-001.png", std::ios::binary);
        firstPreview.assign(std::istreambuf_iterator<char>(in), {});
    }
    VirtualPrinter printer({"--png", dir});
    PortRig rig;
    rig.Use("COM1", printer.Link());
    rig.actions.CutPaper();
    EXPECT_NE(printer.Process().WaitForLine("# preview: " + dir + "/job-002.png", 20s), "");
    const std::string output = printer.Stop();
    EXPECT_EQ(CountLines(output, "# previews of this run: " + dir +
                                     "/job-002.png on (earlier "
                                     "previews in " +
                                     dir + ", up to job-001.png, are kept)"),
              1)
        << output;
    std::ifstream in(dir + "/job-001.png", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), firstPreview)
        << "the first run's preview was overwritten";
}

TEST(RawRecorderTest, AFailedWriteIsReportedOnceWithWhatWasRecorded) {
    RawRecorder recorder;
    ASSERT_EQ(recorder.Open("/dev/full"), "");
    const std::string first = recorder.Write("abc");
    EXPECT_NE(first.find("No space left on device"), std::string::npos) << first;
    EXPECT_EQ(recorder.Write("def"), "") << "reported again";
}

} // namespace
