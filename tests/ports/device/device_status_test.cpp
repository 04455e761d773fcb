// SPDX-License-Identifier: MIT
// Asking USB printers and parallel ports. Their device node is a pseudo-terminal slave, so that
// queries and replies travel; the system-call seam makes it look like the kernel's printer
// device (its device number) and answers LPGETSTATUS and the device ID as the test sets.
#include "commands/errors.h"
#include "commands/printer_queries.h"
#include "tests/support/answering_printer.h"
#include "tests/support/port_fixture.h"
#include "tests/support/syscall_override.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <linux/lp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace std::chrono_literals;

namespace {

constexpr unsigned kUsbMajor = 180;
constexpr unsigned kParallelMajor = 6;

// The pty slave at `path` seen as a printer device of the kernel.
class FakePrinterDevice {
public:
    FakePrinterDevice(const std::string& path, unsigned major) {
        // The slave's real device number is recorded, so the overrides below can tell its
        // descriptors from every other one.
        struct stat info {};
        EXPECT_EQ(stat(path.c_str(), &info), 0);
        realDevice_ = info.st_rdev;
        // Minor 0 under the chosen major makes the slave look like a kernel USB printer (180) or
        // parallel port (6).
        fakeDevice_ = makedev(major, 0);
        // Every setting is reset here because the statics outlive a single instance; without this
        // one test's lines or ID would leak into the next.
        lines_ = -1;
        deviceId_.clear();
        oneWay_ = false;
        // Only a successful fstat of a character device with the slave's number is rewritten, so
        // other files keep their real numbers.
        sys().fstat = [](int fd, struct stat* info) {
            const int result = RealSysCalls().fstat(fd, info);
            if (result == 0 && S_ISCHR(info->st_mode) && info->st_rdev == realDevice_) {
                info->st_rdev = fakeDevice_;
            }
            return result;
        };
        sys().ioctl = [](int fd, unsigned long request, void* arg) {
            // A negative lines_ stands for a device with no status lines: LPGETSTATUS then fails
            // with ENOTTY, as it would on a device that lacks the call.
            if (IsIt(fd) && request == LPGETSTATUS) {
                if (lines_ < 0) {
                    errno = ENOTTY;
                    return -1;
                }
                *static_cast<int*>(arg) = lines_;
                return 0;
            }
            // Matched by type and number only, since the request also encodes the buffer size and
            // that varies with the caller's buffer.
            if (IsIt(fd) && _IOC_TYPE(request) == 'P' && _IOC_NR(request) == 1) {
                // The reply starts with a two-byte big-endian length that counts those two bytes
                // too: a 10-character ID gives length 12, written as 0x00 then 0x0C.
                const size_t length = deviceId_.size() + 2;
                auto* buffer = static_cast<unsigned char*>(arg);
                buffer[0] = static_cast<unsigned char>(length >> 8);
                buffer[1] = static_cast<unsigned char>(length & 0xFF);
                std::memcpy(buffer + 2, deviceId_.data(), deviceId_.size());
                return 0;
            }
            return RealSysCalls().ioctl(fd, request, arg);
        };
        sys().read = [](int fd, void* data, size_t size) -> ssize_t {
            if (oneWay_ && IsIt(fd)) {
                errno = EINVAL; // usblp on a printer without a way back
                return -1;
            }
            return RealSysCalls().read(fd, data, size);
        };
    }

    void SetLines(int lines) { lines_ = lines; }
    void SetDeviceId(const std::string& id) { deviceId_ = id; }
    void SetOneWay(bool oneWay) { oneWay_ = oneWay; }

private:
    // Uses the real fstat, so it compares against the slave's true number and not the faked one.
    static bool IsIt(int fd) {
        struct stat info {};
        return RealSysCalls().fstat(fd, &info) == 0 && S_ISCHR(info.st_mode) &&
               info.st_rdev == realDevice_;
    }

    // Constructed before the body runs, so whatever it restores covers the overrides the
    // constructor installs.
    SysCallOverride restore_;
    // The overrides are lambdas with no capture, so the state they read must live in statics
    // rather than in the instance.
    static inline dev_t realDevice_ = 0;
    static inline dev_t fakeDevice_ = 0;
    static inline int lines_ = -1;
    static inline std::string deviceId_;
    static inline bool oneWay_ = false;
};

// Joins the report's lines, one per line, to show the whole report when a check fails.
std::string Lines(const StatusReport& report) {
    std::string text;
    for (const std::string& line : StatusLines(report)) {
        text += line + "\n";
    }
    return text;
}

// Matches a whole line exactly; a line that only contains `line` does not count.
bool HasLine(const StatusReport& report, const std::string& line) {
    const std::vector<std::string> lines = StatusLines(report);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

struct LinesCase {
    std::string name;
    unsigned major;
    int lines;
    std::string summary;
};

void PrintTo(const LinesCase& c, std::ostream* out) {
    *out << c.name;
}

class PortLinesTest : public testing::TestWithParam<LinesCase> {};

TEST_P(PortLinesTest, TellThePrinterStateBesideItsReplies) {
    const LinesCase& c = GetParam();
    PtyPrinter printer;
    FakePrinterDevice device(printer.SlavePath(), c.major);
    device.SetLines(c.lines);
    QueryServer server(printer.MasterFd(), AnswerFrom(HealthyReplies()));
    PortRig rig;
    rig.Use("LPT1", printer.SlavePath());
    PrinterQueries queries(rig.dispatch);
    const std::optional<StatusReport> report = queries.Status();
    ASSERT_TRUE(report);
    EXPECT_EQ(StatusSummary(*report), c.summary) << Lines(*report);
    // Three outcomes are checked: a parallel port is never queried, an offline printer gets only
    // four queries, and any other printer's replies give the model line.
    if (c.major == kParallelMajor) {
        EXPECT_TRUE(server.Log().Queries().empty()) << "a parallel port is not asked for replies";
    } else if (c.summary == "offline") {
        EXPECT_EQ(server.Log().Queries().size(), 4u) << "only an online printer is asked who it is";
    } else {
        EXPECT_TRUE(HasLine(*report, "Model: TM-T20II")) << Lines(*report);
    }
    EXPECT_EQ(printer.ProgramDescriptors(), 0);
}

// Each parallel value is the USB value plus 0x80; UsbWithoutLines shows that missing status lines
// alone still give "ready".
INSTANTIATE_TEST_SUITE_P(
    EachStatusLine, PortLinesTest,
    testing::Values(LinesCase{"UsbReady", kUsbMajor, 0x18, "ready"},
                    LinesCase{"UsbPaperEmpty", kUsbMajor, 0x38, "out of paper"},
                    LinesCase{"UsbNotSelected", kUsbMajor, 0x08, "offline"},
                    LinesCase{"UsbError", kUsbMajor, 0x10, "an error occurred"},
                    LinesCase{"UsbWithoutLines", kUsbMajor, -1, "ready"},
                    LinesCase{"ParallelReady", kParallelMajor, 0x98, "ready"},
                    LinesCase{"ParallelPaperOut", kParallelMajor, 0xB8, "out of paper"},
                    LinesCase{"ParallelOffline", kParallelMajor, 0x88, "offline"},
                    LinesCase{"ParallelError", kParallelMajor, 0x90, "an error occurred"}),
    [](const auto& info) { return info.param.name; });

TEST(UsbPrinter, OneWaySaysSoAndGivesThePortStatus) {
    PtyPrinter printer;
    FakePrinterDevice device(printer.SlavePath(), kUsbMajor);
    device.SetLines(0x38);
    // Reads then fail with EINVAL, so no reply can come back and the status must rest on the lines
    // and the device ID.
    device.SetOneWay(true);
    device.SetDeviceId("MFG:EPSON;CMD:ESC/POS;MDL:TM-T20II;CLS:PRINTER;");
    QueryServer server(printer.MasterFd(), AnswerFrom(HealthyReplies()));
    PortRig rig;
    rig.Use("LPT1", printer.SlavePath());
    const auto start = std::chrono::steady_clock::now();
    const std::optional<StatusReport> report = PrinterQueries(rig.dispatch).Status();
    ASSERT_TRUE(report);
    // Staying under 500 ms shows the query did not wait out a reply timeout on a port that cannot
    // answer.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms) << "no reply is waited for";
    EXPECT_FALSE(report->canReply);
    EXPECT_EQ(StatusSummary(*report), "out of paper");
    for (const char* line :
         {"Paper: out", "USB port status: 38", "Maker: EPSON", "Model: TM-T20II",
          "Cover: not reported", "DLE EOT 1: no reply (nothing comes back from this port)"}) {
        EXPECT_TRUE(HasLine(*report, line)) << line << "\n" << Lines(*report);
    }
}

TEST(UsbPrinter, OneWayWithoutStatusLinesIsNoAnswerAndSaysWhy) {
    PtyPrinter printer;
    FakePrinterDevice device(printer.SlavePath(), kUsbMajor);
    device.SetOneWay(true);
    PortRig rig;
    rig.Use("LPT1", printer.SlavePath());
    const std::optional<StatusReport> report = PrinterQueries(rig.dispatch).Status();
    ASSERT_TRUE(report);
    // With neither status lines nor a way back there is nothing to report, so the readiness is
    // NoAnswer and the first line says why.
    EXPECT_EQ(ReadinessOf(*report), Readiness::NoAnswer);
    EXPECT_NE(StatusLines(*report).front().find("one way"), std::string::npos) << Lines(*report);
}

TEST(CaptureFile, IsNoPrinterAndIsLeftAsItWas) {
    const std::string file = testing::TempDir() + "pt-status-" + std::to_string(getpid());
    std::ofstream(file) << "captured bytes";
    PortRig rig;
    rig.Use("LPT2", file);
    const std::optional<StatusReport> report = PrinterQueries(rig.dispatch).Status();
    ASSERT_TRUE(report);
    EXPECT_EQ(ReadinessOf(*report), Readiness::NoAnswer);
    // Nothing is asked of a regular file, and the check after this shows it was not written
    // either.
    EXPECT_TRUE(report->asked.empty());
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "captured bytes");
    std::filesystem::remove(file);
}

TEST(CaptureFile, ThatDoesNotExistIsNotCreated) {
    const std::string file = testing::TempDir() + "pt-status-none-" + std::to_string(getpid());
    PortRig rig;
    rig.Use("LPT2", file);
    // A missing capture file is a failure of the status request, and the open must not create the
    // file.
    EXPECT_THROW(PrinterQueries(rig.dispatch).Status(), DeviceError);
    EXPECT_FALSE(std::filesystem::exists(file));
}

// A USB printer that stops taking data: the failure says what its status lines say.
TEST(UsbPrinter, AStalledSendCarriesThePortStatus) {
    PtyPrinter printer;
    FakePrinterDevice device(printer.SlavePath(), kUsbMajor);
    device.SetLines(0x38);
    printer.EnableOutputFlowControl();
    printer.Send("\x13");
    // Waits until XOFF has taken effect, so the send below meets a stopped port from its first
    // byte.
    ASSERT_TRUE(printer.WaitUntilOutputStopped(2s));
    PortRig rig(300ms);
    rig.Use("LPT1", printer.SlavePath());
    const auto start = std::chrono::steady_clock::now();
    try {
        rig.actions.PrintTestPage();
        ADD_FAILURE() << "the stalled send did not fail";
    } catch (const DeviceError& failure) {
        EXPECT_EQ(failure.Message(), "I/O error 110");
        // The timeout carries the status lines read at failure time: 0x38 is the value that reads
        // "out of paper" in the cases above.
        EXPECT_EQ(failure.PrinterReport(), "The printer reports: out of paper");
    }
    // The bound adds 1 s to the 300 ms limit, plus a margin, for the status read that follows the
    // timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 300ms + 1s + 300ms);
    EXPECT_EQ(printer.ProgramDescriptors(), 0);
}

} // namespace
