// SPDX-License-Identifier: MIT
#include "commands/errors.h"
#include "ports/device/device_channel.h"
#include "tests/support/action_cases.h"
#include "tests/support/port_fixture.h"
#include "tests/support/syscall_override.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class ParallelActionTest : public testing::TestWithParam<ActionCase> {};

// "LPT1" mapped to a pseudo-terminal slave, a character device like a parallel port.
TEST_P(ParallelActionTest, BytesArriveExactly) {
    // Each case names an action, the bytes it must send and its inputs; lpt1Bytes is non-empty
    // only when that action sends something else to LPT1.
    const ActionCase& c = GetParam();
    PtyPrinter printer;
    PortRig rig;
    rig.Use("LPT1", printer.SlavePath());
    // Inputs are applied before the action runs, because the action takes its values from
    // rig.inputs when it is called.
    ApplyInputs(c, rig.inputs);
    (rig.actions.*c.action)();
    // An empty lpt1Bytes means LPT1 gets the same bytes as every other port, so the common bytes
    // are the expected ones.
    const std::string expected = c.lpt1Bytes.empty() ? c.bytes : c.lpt1Bytes;
    // Read exactly as many bytes as expected, so that a short send shows up as a mismatch rather
    // than a wait on later bytes.
    EXPECT_EQ(ToHex(printer.Read(Hex(expected).size())), expected);
    // A further 50 ms of silence is what shows that the action sent nothing past its own bytes.
    EXPECT_EQ(ToHex(printer.ReadFor(50ms)), "") << "more than the action's bytes arrived";
    EXPECT_EQ(printer.ProgramDescriptors(), 0) << "the device is still held";
    EXPECT_TRUE(rig.notice.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Actions, ParallelActionTest, testing::ValuesIn(AllActionCases()),
                         ByName());

// A folder of this test run's own, removed with everything in it when the tests end.
fs::path TempDir() {
    // A function-local static, so the folder is made on the first call and its destructor removes
    // it once, at program exit; the process id keeps runs happening at the same time apart.
    struct Folder {
        fs::path path = fs::temp_directory_path() / ("printer-test-" + std::to_string(getpid()));
        Folder() { fs::create_directories(path); }
        ~Folder() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    return folder.path;
}

// Reads the whole file in binary, so the bytes come back exactly as written, with no line-ending
// changes.
std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(ParallelFileTest, RegularFileGetsTheBytesAndIsEmptiedFirst) {
    const fs::path file = TempDir() / "capture.bin";
    // The old text is longer than the four bytes that follow, so any of it left behind would show
    // in the comparison.
    std::ofstream(file) << "old content that must go";
    PortRig rig;
    rig.Use("LPT2", file.string());
    rig.actions.CutPaper();
    EXPECT_EQ(ToHex(Slurp(file)), "1D 56 42 18");
    // A second send must replace the first rather than append to it, or the file would hold eight
    // bytes.
    rig.actions.CutPaper();
    EXPECT_EQ(ToHex(Slurp(file)), "1D 56 42 18") << "each send starts the file afresh";
}

struct FaultCase {
    std::string name;
    std::string path;
    std::string message;
};

void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.name;
}

class ParallelFaultTest : public testing::TestWithParam<FaultCase> {};

// Each fault is reported with its message, creates nothing, leaves the channel closed, and
// the next send to a working device runs normally.
TEST_P(ParallelFaultTest, ReportsAndRecovers) {
    const FaultCase& c = GetParam();
    // "<dir>" stands for this run's temporary folder; opening a folder fails with EISDIR, which
    // gives "I/O error 21" in the errno table below.
    const std::string path = c.path == "<dir>" ? TempDir().string() : c.path;
    PortRig rig;
    rig.Use("LPT1", path);
    // Counted after the rig is set up, so only descriptors opened by the failing send can change
    // it.
    const int descriptors = OpenDescriptorCount();
    try {
        rig.actions.PrintTestPage();
        FAIL() << "no failure";
    } catch (const DeviceError& error) {
        EXPECT_EQ(error.Message(), c.message);
    }
    EXPECT_EQ(OpenDescriptorCount(), descriptors) << "a descriptor was left open";
    // Only the missing /dev path could be created by a careless open; the other cases either exist
    // already or cannot be created.
    if (path.starts_with("/dev/printer-test")) {
        EXPECT_FALSE(fs::exists(path)) << "a file was created under /dev";
    }
    // A working device mapped afterwards proves that the failure left no state behind to block the
    // next send.
    PtyPrinter printer;
    rig.Use("LPT1", printer.SlavePath());
    rig.actions.CutPaper();
    EXPECT_EQ(ToHex(printer.Read(4)), "1D 56 42 18");
}

// /dev/full takes no bytes (ENOSPC, "Disk full"); /proc/self/status/x walks through a regular
// file, so the open fails with ENOTDIR, which gives "Invalid filename".
INSTANTIATE_TEST_SUITE_P(
    Devices, ParallelFaultTest,
    testing::Values(FaultCase{"MissingDevice", "/dev/printer-test-missing", "File not found"},
                    FaultCase{"Full", "/dev/full", "Disk full"},
                    FaultCase{"Directory", "<dir>", "I/O error 21"},
                    FaultCase{"MissingFolder", "/nonexistent-printer-dir/x", "File not found"},
                    FaultCase{"ThroughAFile", "/proc/self/status/x", "Invalid filename"}),
    [](const auto& info) { return info.param.name; });

// System-call failures that a device cannot be made to show, through the seam.
struct InjectedCase {
    std::string name;
    void (*inject)();
    std::string message; // empty: the send succeeds
};

// gCalls counts write calls for FailFirstWrite and gCloses counts closes for KindUnknown; the test
// resets both before each case.
int gCalls = 0;
int gCloses = 0;

// Fails only the very first write with `err`, then hands every later call to the real write, so a
// channel that retries still delivers every byte.
ssize_t FailFirstWrite(int err, int fd, const void* data, size_t size) {
    if (gCalls++ == 0) {
        errno = err;
        return -1;
    }
    return RealSysCalls().write(fd, data, size);
}

const InjectedCase kInjected[] = {
    {"OpenDenied", [] { sys().open = [](const char*, int, mode_t) { return errno = EACCES, -1; }; },
     "File access denied"},
    {"TooManyFiles",
     [] { sys().open = [](const char*, int, mode_t) { return errno = EMFILE, -1; }; },
     "Too many open files"},
    {"WriteEio",
     [] { sys().write = [](int, const void*, size_t) -> ssize_t { return errno = EIO, -1; }; },
     "I/O error 5"},
    {"WriteEintrRetried",
     [] {
         // EINTR on the first write: the expected empty message means the send must be retried and
         // finish.
         sys().write = [](int fd, const void* d, size_t n) {
             return FailFirstWrite(EINTR, fd, d, n);
         };
     },
     ""},
    {"WriteEagainWaits",
     [] {
         // EAGAIN on the first write: the send must wait and write again rather than report a
         // failure.
         sys().write = [](int fd, const void* d, size_t n) {
             return FailFirstWrite(EAGAIN, fd, d, n);
         };
     },
     ""},
    {"PartialWrites",
     [] {
         // Writes one byte whatever size is asked, so the six bytes of PrintH need six calls and
         // the channel must loop until all are out.
         sys().write = [](int fd, const void* d, size_t) { return RealSysCalls().write(fd, d, 1); };
     },
     ""},
    {"KindUnknown",
     [] {
         // fstat fails with EIO, yet the expected code is 105, not the 5 that EIO gives in the
         // table below, so this message does not come from the errno.
         sys().fstat = [](int, struct stat*) { return errno = EIO, -1; };
         sys().close = [](int fd) { return ++gCloses, RealSysCalls().close(fd); };
     },
     "I/O error 105"},
};

void PrintTo(const InjectedCase& c, std::ostream* out) {
    *out << c.name;
}

class ParallelInjectedTest : public testing::TestWithParam<InjectedCase> {};

TEST_P(ParallelInjectedTest, MessageOrCompleteDelivery) {
    PtyPrinter printer;
    PortRig rig;
    rig.Use("LPT1", printer.SlavePath());
    // Reset before the override so that the first write of this case is the one FailFirstWrite
    // fails.
    gCalls = gCloses = 0;
    try {
        // Declared inside the try, so it goes out of scope before the printer is read and checked.
        SysCallOverride restore;
        GetParam().inject();
        rig.actions.PrintH();
        EXPECT_EQ(GetParam().message, "") << "no failure";
    } catch (const DeviceError& error) {
        EXPECT_EQ(error.Message(), GetParam().message);
    }
    const Bytes arrived = printer.ReadFor(50ms);
    // A send that fails must deliver nothing, not a part of the bytes.
    EXPECT_EQ(ToHex(arrived), GetParam().message.empty() ? "02 03 80 1B 64 06" : "");
    EXPECT_EQ(printer.ProgramDescriptors(), 0) << "the device is still held";
    // Only KindUnknown installs the counting close, so gCloses means something in that case alone.
    if (GetParam().name == "KindUnknown") {
        EXPECT_EQ(gCloses, 1) << "the handle of unknown kind was not released";
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, ParallelInjectedTest, testing::ValuesIn(kInjected),
                         [](const auto& info) { return info.param.name; });

// An offline printer takes nothing: the send fails after the stall limit instead of hanging,
// and the device is released with nothing left to trickle out later.
TEST(ParallelStallTest, PrinterThatTakesNothingTimesOut) {
    PtyPrinter printer;
    // With output flow control on, the XOFF byte sent next stops the pty's output, so the
    // program's writes stop being taken.
    printer.EnableOutputFlowControl();
    printer.Send("\x13");
    // The 300 ms given here is the limit the elapsed time is checked against below.
    PortRig rig(300ms);
    rig.Use("LPT1", printer.SlavePath());
    const auto start = std::chrono::steady_clock::now();
    try {
        rig.actions.CutPaper();
        FAIL() << "no failure";
    } catch (const DeviceError& error) {
        EXPECT_EQ(error.Message(), "I/O error 110");
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // The lower bound shows the send waited for the limit rather than giving up at once; the upper
    // bound shows it did not hang.
    EXPECT_GE(elapsed, 290ms);
    EXPECT_LT(elapsed, 1000ms);
    EXPECT_EQ(printer.ProgramDescriptors(), 0) << "the device is still held";
    // XON restarts output; if bytes had been left queued from the timed-out send they would arrive
    // now, so silence shows they were dropped.
    printer.Send("\x11");
    EXPECT_EQ(ToHex(printer.ReadFor(100ms)), "");
}

// Writing to or closing a channel that is already closed fails at that call with its own code.
TEST(DeviceChannelTest, OperationsOnAClosedChannelThrowTheirCodes) {
    // /dev/null takes every byte, so the first write and close succeed and only the calls after
    // the close can fail.
    DeviceChannel channel = DeviceChannel::OpenForOutput("/dev/null");
    channel.Write("x");
    channel.Close();
    EXPECT_FALSE(channel.IsOpen());
    try {
        channel.Write("x");
        FAIL() << "a write on a closed channel went through";
    } catch (const DeviceError& error) {
        EXPECT_EQ(error.Code(), 105);
        EXPECT_EQ(error.Message(), "I/O error 105");
    }
    try {
        channel.Close();
        FAIL() << "closing a closed channel went through";
    } catch (const DeviceError& error) {
        EXPECT_EQ(error.Code(), 103);
        EXPECT_EQ(error.Message(), "I/O error 103");
    }
}

// Several errnos share one code and message, while EIO, EISDIR and ETIMEDOUT give "I/O error N"
// with N equal to their errno; EIO and the access-denied errnos share code 5 but differ in
// message.
TEST(DeviceErrorTest, ErrnoToCodeAndMessage) {
    struct Row {
        int errnum, code;
        const char* message;
    };
    for (const Row& row :
         {Row{ENOENT, 2, "File not found"}, Row{ENOTDIR, 3, "Invalid filename"},
          Row{ENAMETOOLONG, 3, "Invalid filename"}, Row{EMFILE, 4, "Too many open files"},
          Row{ENFILE, 4, "Too many open files"}, Row{EACCES, 5, "File access denied"},
          Row{EPERM, 5, "File access denied"}, Row{EROFS, 5, "File access denied"},
          Row{ENOSPC, 101, "Disk full"}, Row{EIO, 5, "I/O error 5"},
          Row{EISDIR, 21, "I/O error 21"}, Row{ETIMEDOUT, 110, "I/O error 110"}}) {
        const DeviceError failure = DeviceError::FromErrno(row.errnum);
        EXPECT_EQ(failure.Code(), row.code) << row.errnum;
        EXPECT_EQ(failure.Message(), row.message) << row.errnum;
    }
}

} // namespace
