// SPDX-License-Identifier: MIT
#include "commands/errors.h"
#include "tests/support/port_fixture.h"
#include "tests/support/syscall_override.h"
#include "tests/support/test_names.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// What the seam saw: the size of each write and the opens and closes of descriptors.
struct Seen {
    // writes holds the size of each write that reached the real call. failAt is compared with the
    // count recorded so far, so failAt = 400 hits the 401st write call.
    std::vector<size_t> writes;
    int opens = 0;
    int closes = 0;
    // Reset to SIZE_MAX once it fires, so only one write is affected.
    size_t failAt = SIZE_MAX; // the write (0-based) that fails
    int failWith = 0;
    // Before hanging up, the printer is read for 50 ms, since what had arrived cannot be read back
    // after the hang-up.
    PtyPrinter* hangUpAt = nullptr; // hang this printer up instead of failing with failWith
    Bytes readBeforeHangUp;
};
// The seam lambdas in Record capture nothing and reach this record through a global; each test
// resets it with gSeen = {} before use.
Seen gSeen;

// Each test calls this right after constructing a SysCallOverride in the same block, so the
// recording overrides last only for that block.
void Record() {
    sys().open = [](const char* path, int flags, mode_t mode) {
        ++gSeen.opens;
        return RealSysCalls().open(path, flags, mode);
    };
    sys().close = [](int fd) {
        ++gSeen.closes;
        return RealSysCalls().close(fd);
    };
    sys().write = [](int fd, const void* data, size_t size) -> ssize_t {
        if (gSeen.writes.size() == gSeen.failAt) {
            gSeen.failAt = SIZE_MAX;
            // In hang-up mode the seam does not fail the write itself: it goes on to the real
            // write against the hung-up terminal and is recorded, whereas the errno path returns
            // before push_back.
            if (gSeen.hangUpAt != nullptr) {
                gSeen.readBeforeHangUp = gSeen.hangUpAt->ReadFor(50ms);
                gSeen.hangUpAt->HangUp();
            } else {
                errno = gSeen.failWith;
                return -1;
            }
        }
        gSeen.writes.push_back(size);
        return RealSysCalls().write(fd, data, size);
    };
}

// 1 + 2 passes x 260 + 1 = 522 writes. Each pass is a 3-byte piece, 128 single bytes, a 2-byte
// piece, a 3-byte piece, 128 single bytes and a 3-byte piece, i.e. 267 bytes, so the whole chart
// is 2 + 2 x 267 + 4 = 540 bytes, the count read by the port test.
std::vector<size_t> ExpectedWriteSizes() {
    std::vector<size_t> sizes{2};
    for (int pass = 0; pass < 2; ++pass) {
        sizes.push_back(3);
        sizes.insert(sizes.end(), 128, 1);
        sizes.push_back(2);
        sizes.push_back(3);
        sizes.insert(sizes.end(), 128, 1);
        sizes.push_back(3);
    }
    sizes.push_back(4);
    return sizes;
}

// Each run is the 128 byte values 0x80 through 0xFF, sent one write per byte; the hex pieces
// between runs line up with the multi-byte writes of ExpectedWriteSizes.
Bytes ExpectedStream() {
    Bytes run;
    for (int code = 0x80; code <= 0xFF; ++code) {
        run.push_back(static_cast<char>(code));
    }
    return Hex("1B 40 1B 21 00") + run + Hex("0A 0A 1B 21 30") + run + Hex("0A 1B 40 1B 21 01") +
           run + Hex("0A 0A 1B 21 31") + run + Hex("0A 1B 40 1D 56 41 48");
}

struct ChartPort {
    const char* port;
    const char* baud;
};

void PrintTo(const ChartPort& c, std::ostream* out) {
    *out << c.port << " at [" << c.baud << ']';
}

class ChartOverPortTest : public testing::TestWithParam<ChartPort> {};

// Two runs with a fresh record each show that a chart opens and closes the device exactly once and
// that a second chart behaves like the first.
TEST_P(ChartOverPortTest, ExactStreamInItsPiecesWithinOneOpening) {
    PtyPrinter printer;
    PortRig rig;
    rig.Use(GetParam().port, printer.SlavePath());
    rig.inputs.baud = GetParam().baud;
    for (int run = 0; run < 2; ++run) {
        gSeen = {};
        {
            SysCallOverride restore;
            Record();
            rig.actions.PrintCodePage();
        }
        EXPECT_EQ(printer.Read(540), ExpectedStream()) << "run " << run;
        EXPECT_EQ(gSeen.writes, ExpectedWriteSizes());
        EXPECT_EQ(gSeen.opens, 1);
        EXPECT_EQ(gSeen.closes, 1);
        // After the chart, commandBuffer still holds the last 3-byte setting of the second pass.
        EXPECT_EQ(ToHex(rig.actions.commandBuffer), "1B 21 31");
    }
    // Only a COM port configures the line, so the speed is checked for COM3 alone.
    if (std::string(GetParam().port).starts_with("COM")) {
        EXPECT_EQ(printer.Settings().speed, 9600);
    }
    EXPECT_FALSE(rig.serialPort.IsOpen());
    // A count of 0 means the port was released after each run, not held between them.
    EXPECT_EQ(printer.ProgramDescriptors(), 0) << "the device is still held";
}

INSTANTIATE_TEST_SUITE_P(Ports, ChartOverPortTest,
                         testing::Values(ChartPort{"COM3", "9600"}, ChartPort{"LPT2", "19200"}),
                         [](const auto& info) { return std::string(info.param.port); });

// An empty name, a lowercase "com3" and "LPT3" each bring one notice and leave commandBuffer
// empty, so no chart bytes were prepared before the port was rejected.
TEST(ChartOverPortTest, EmptyOrUnknownPortBringsTheNotice) {
    for (const char* text : {"", "com3", "LPT3"}) {
        PortRig rig;
        rig.inputs.port = text;
        rig.actions.PrintCodePage();
        EXPECT_EQ(rig.notice.shown.size(), 1u) << text;
        EXPECT_TRUE(rig.actions.commandBuffer.empty()) << "the chart began without a port";
    }
}

struct ChartFault {
    std::string name;
    const char* port;
    int failWith; // 0: the far end hangs up
    std::string message;
    // Whether the serial port object is still open after the failure; ProgramDescriptors is
    // expected to agree with it.
    bool serialLeftOpen;
};

void PrintTo(const ChartFault& c, std::ostream* out) {
    *out << c.name;
}

class ChartFaultTest : public testing::TestWithParam<ChartFault> {};

// Write 400 lies in the second run of pass 1: everything before it arrives, nothing after.
TEST_P(ChartFaultTest, StopsAtTheFailedWrite) {
    const ChartFault& c = GetParam();
    PtyPrinter printer;
    PortRig rig;
    rig.Use(c.port, printer.SlavePath());
    gSeen = {};
    gSeen.failAt = 400;
    gSeen.failWith = c.failWith;
    gSeen.hangUpAt = c.failWith == 0 ? &printer : nullptr;
    std::string message;
    {
        SysCallOverride restore;
        Record();
        try {
            rig.actions.PrintCodePage();
        } catch (const ActionError& error) {
            message = error.Message();
        }
    }
    EXPECT_EQ(message, c.message);
    // In hang-up mode the bytes were already read inside the seam before the hang-up; otherwise
    // whatever arrived within 100 ms is read.
    const Bytes arrived = c.failWith == 0 ? gSeen.readBeforeHangUp : printer.ReadFor(100ms);
    const Bytes expected = ExpectedStream();
    size_t sentBytes = 0;
    for (size_t i = 0; i < 400; ++i) {
        // The first 400 writes carry 413 bytes: 2 before the passes, 267 for pass 0 (writes 1 to
        // 260), then 3 + 128 + 2 + 3 + 8 for the 139 writes of pass 1.
        sentBytes += ExpectedWriteSizes()[i];
    }
    EXPECT_EQ(ToHex(arrived), ToHex(expected.substr(0, sentBytes)));
    // A hang-up records 401 writes because the failing write still reaches the real call; an
    // injected errno returns before it is recorded.
    EXPECT_EQ(gSeen.writes.size(), c.failWith == 0 ? 401u : 400u) << "writes went on";
    EXPECT_EQ(rig.serialPort.IsOpen(), c.serialLeftOpen);
    EXPECT_EQ(printer.ProgramDescriptors(), c.serialLeftOpen ? 1 : 0);
}

// A refused serial write keeps the port open with one descriptor held; a hang-up and a failed
// parallel write release it.
INSTANTIATE_TEST_SUITE_P(
    Faults, ChartFaultTest,
    testing::Values(ChartFault{"SerialWriteRefused", "COM1", EINVAL,
                               "WriteFile function failed (win error code: 22)", true},
                    ChartFault{"SerialHungUp", "COM1", 0,
                               "WriteFile function failed (win error code: 5)", false},
                    ChartFault{"ParallelWriteFails", "LPT1", EIO, "I/O error 5", false}),
    [](const auto& info) { return info.param.name; });

// A printer that holds XOFF stops the chart at its first write, instead of 522 time-outs.
TEST(ChartXoffTest, HeldXoffStopsTheChartWithAnError) {
    PtyPrinter printer;
    PortRig rig;
    rig.OpenUnderXoff("COM2", printer);
    const auto start = Clock::now();
    EXPECT_THROW(rig.actions.PrintCodePage(), SerialPortError);
    const auto elapsed = Clock::now() - start;
    // The lower bound leaves 10 ms of slack below the 1200 ms the comment derives.
    EXPECT_GE(elapsed, 1190ms);          // the first piece is 2 bytes: 1000 + 2 x 100 ms
    EXPECT_LT(elapsed, 1700ms + 1000ms); // and at most a second asking what is wrong
    // Once the printer sends \x11, only the two 3-byte questions arrive, so no chart byte was left
    // queued behind the held flow.
    printer.Send("\x11");
    EXPECT_EQ(ToHex(printer.ReadFor(100ms)), "10 04 02 10 04 04") << "only the two questions";
    EXPECT_TRUE(rig.serialPort.IsOpen());
}

} // namespace
