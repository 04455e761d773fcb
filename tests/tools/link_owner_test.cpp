// SPDX-License-Identifier: MIT
// The link to the port: made, replaced and removed only where that is safe.
#include "tests/support/port_fixture.h"
#include "tests/tools/printer_fixture.h"
#include "tools/virtual_printer/front/link_owner.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A folder of the test's own, removed afterwards.
class LinkOwnerTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("link-owner-" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    static std::string Target(const std::string& link) { return fs::read_symlink(link).string(); }

    fs::path dir_;
};

struct ExistingCase {
    std::string name;
    void (*make)(const std::string& path, const std::string& dir);
    std::string error; // fragment; "" if the link is made
    bool note;         // a replaced link to something that still exists is mentioned
    friend void PrintTo(const ExistingCase& c, std::ostream* os) { *os << c.name; }
};

class ExistingPathTest : public LinkOwnerTest, public testing::WithParamInterface<ExistingCase> {};

TEST_P(ExistingPathTest, ReplacesOnlyLinks) {
    const std::string path = Path("printer");
    GetParam().make(path, dir_.string());
    LinkOwner owner;
    std::string note;
    const std::string error = owner.Create(path, "/dev/pts/4242", &note);
    if (GetParam().error.empty()) {
        EXPECT_EQ(error, "");
        EXPECT_EQ(Target(path), "/dev/pts/4242");
        EXPECT_EQ(!note.empty(), GetParam().note) << note;
    } else {
        EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
        EXPECT_FALSE(fs::is_symlink(path)) << "what was there has been replaced";
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 1) << "a temporary is left";
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ExistingPathTest,
    testing::Values(
        ExistingCase{"Nothing", [](const std::string&, const std::string&) {}, "", false},
        ExistingCase{"StaleLink",
                     [](const std::string& p, const std::string&) {
                         fs::create_symlink("/dev/pts/987654", p);
                     },
                     "", false},
        ExistingCase{
            "LiveLink",
            [](const std::string& p, const std::string&) { fs::create_symlink("/dev/null", p); },
            "", true},
        ExistingCase{"RegularFile",
                     [](const std::string& p, const std::string&) { std::ofstream(p) << "x"; },
                     "is a regular file, probably a capture left by a send while no printer "
                     "was running; remove it",
                     false},
        ExistingCase{"Directory",
                     [](const std::string& p, const std::string&) { fs::create_directory(p); },
                     "is a directory", false},
        ExistingCase{"NamedPipe",
                     [](const std::string& p, const std::string&) { mkfifo(p.c_str(), 0600); },
                     "is a named pipe", false}),
    [](const auto& info) { return info.param.name; });

TEST_F(LinkOwnerTest, RemovesTheLinkOnlyWhileItIsItsOwn) {
    const std::string path = Path("printer");
    std::string note;
    {
        LinkOwner older;
        ASSERT_EQ(older.Create(path, "/dev/pts/1111", &note), "");
        LinkOwner newer;
        ASSERT_EQ(newer.Create(path, "/dev/pts/2222", &note), "");
        older.Remove();
        EXPECT_EQ(Target(path), "/dev/pts/2222") << "the older owner removed the newer link";
    } // the newer one is removed as its owner goes
    EXPECT_FALSE(fs::is_symlink(path));
}

class EndingTest : public testing::TestWithParam<int> {};

// Each catchable ending removes the link.
TEST_P(EndingTest, TheLinkGoesWithThePrinter) {
    VirtualPrinter printer({"--trace"});
    ASSERT_TRUE(fs::is_symlink(printer.Link()));
    const std::string output = printer.Stop(GetParam());
    EXPECT_EQ(printer.exitStatus, 0);
    EXPECT_FALSE(fs::is_symlink(printer.Link()));
    EXPECT_EQ(CountLines(output, std::string("# stopping on SIG")), 1) << output;
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingTest, testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// "virtual-printer --trace | head -c 5": the reader goes away; the printer stops at its next
// write, says why, and removes its link.
TEST(LinkLifeTest, AClosedStandardOutputEndsThePrinter) {
    VirtualPrinter printer({"--trace"});
    printer.Process().CloseStdout();
    const int port = OpenPort(printer.Link());
    EXPECT_TRUE(WriteAllTo(port, "Hello\n"));
    close(port);
    EXPECT_EQ(printer.Wait(), 1);
    EXPECT_FALSE(fs::is_symlink(printer.Link()));
    EXPECT_NE(printer.Errors().find("standard output failed (Broken pipe)"), std::string::npos)
        << printer.Errors();
}

// A printer killed outright leaves its link behind, pointing at a port that is gone; the next
// printer at that path takes it over. The kernel hands a freed port number to the next program
// that opens a pseudo-terminal (another test running beside this one), so the stale link is
// then pointed at a port number that no program holds.
TEST(LinkLifeTest, AStaleLinkIsReplaced) {
    VirtualPrinter killed(std::vector<std::string>{});
    killed.Stop(SIGKILL);
    ASSERT_TRUE(fs::is_symlink(killed.Link()));
    int unused = 4096;
    while (fs::exists("/dev/pts/" + std::to_string(unused))) {
        ++unused;
    }
    fs::remove(killed.Link());
    fs::create_symlink("/dev/pts/" + std::to_string(unused), killed.Link());
    VirtualPrinter next(
        VirtualPrinter::Setup{.args = {"--link", killed.Link(), "--trace"}, .link = false});
    ASSERT_FALSE(next.Port().empty()) << next.Errors();
    EXPECT_EQ(fs::read_symlink(killed.Link()).string(), next.Port());
    EXPECT_EQ(next.Errors(), "") << "a link to a port that is gone is replaced quietly";
}

TEST(LinkLifeTest, StoppingAnOlderPrinterLeavesTheNewerOnesLink) {
    VirtualPrinter older(std::vector<std::string>{});
    VirtualPrinter newer(
        VirtualPrinter::Setup{.args = {"--link", older.Link(), "--trace"}, .link = false});
    EXPECT_NE(newer.Errors().find("replaced the link"), std::string::npos) << newer.Errors();
    older.Stop();
    ASSERT_TRUE(fs::is_symlink(older.Link()));
    EXPECT_EQ(fs::read_symlink(older.Link()).string(), newer.Port());
    PortRig rig;
    rig.Use("COM1", older.Link());
    rig.actions.CutPaper();
    EXPECT_EQ(CountLines(newer.Stop(), "partial cut"), 1);
    EXPECT_FALSE(fs::exists(older.Link()));
}

// A send to LPT1 while no printer runs leaves a capture file at the path; the printer does not
// take it over but says what it is and what to do.
TEST(LinkLifeTest, ACaptureFileAtThePathIsReportedAndLeftAlone) {
    const fs::path dir = fs::temp_directory_path() / ("capture-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "printer").string();
    PortRig rig;
    rig.Use("LPT1", path);
    rig.actions.CutPaper();
    ASSERT_TRUE(fs::is_regular_file(path));
    VirtualPrinter printer(VirtualPrinter::Setup{.args = {"--link", path}, .link = false});
    EXPECT_EQ(printer.Wait(), 1);
    EXPECT_NE(printer.Errors().find(path + " is a regular file, probably a capture left by a "
                                           "send while no printer was running; remove it"),
              std::string::npos)
        << printer.Errors();
    EXPECT_EQ(fs::file_size(path), 4u) << "the capture was touched";
    fs::remove_all(dir);
}

} // namespace
