// SPDX-License-Identifier: MIT
// A driver call that no signal ends: the window gives the send up shortly after its deadline,
// reports it as the time-out would, and refuses further sends until the driver lets go.
#include "commands/errors.h"
#include "ports/given_up_send.h"
#include "tests/support/fake_operator.h"
#include "tests/support/pty_printer.h"
#include "tests/support/syscall_override.h"
#include "tests/window/window_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <atomic>
#include <chrono>
#include <thread>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Holds the stuck call until the test lets it go. sleep_for sleeps on after a signal, so the
// watchdog's interruptions do not end the wait, as with a driver that ignores them.
std::atomic<bool> gReleased{false};

void WaitForRelease() {
    while (!gReleased) {
        std::this_thread::sleep_for(5ms);
    }
}

struct StuckCase {
    const char* name;
    void (*stick)(SysCalls& calls); // makes one call wait for the release
    std::string error;              // the box; "" for none
    std::string statusStart;
};

void PrintTo(const StuckCase& c, std::ostream* out) {
    *out << c.name;
}

const StuckCase kCases[] = {
    {"Write",
     [](SysCalls& calls) {
         calls.write = [](int fd, const void* data, size_t size) {
             WaitForRelease();
             return RealSysCalls().write(fd, data, size);
         };
     },
     "WriteFile function failed (win error code: 110)", "Failed on COM1"},
    // Every byte is out when the close sticks: the send is done.
    {"Close",
     [](SysCalls& calls) {
         calls.close = [](int fd) {
             WaitForRelease();
             return RealSysCalls().close(fd);
         };
     },
     "", "Sent 4 bytes to COM1"},
};

class GivenUpTest : public WindowTest, public testing::WithParamInterface<StuckCase> {
protected:
    PtyPrinter printer;
    SysCallOverride restore;

    void TearDown() override {
        gReleased = true; // the window's end waits for the stuck thread
        window.reset();
    }
};

TEST_P(GivenUpTest, TheWindowGivesUpAndRefusesUntilTheDriverLetsGo) {
    const StuckCase& c = GetParam();
    gReleased = false;
    devices.Set("COM1", printer.SlavePath());
    window->portBox->setEditText("COM1");
    c.stick(sys());
    const auto start = Clock::now();
    Click(window->cutButton);
    const auto took = Clock::now() - start;
    EXPECT_LT(took, 6s) << "the send was not given up";
    EXPECT_FALSE(window->Busy());
    EXPECT_EQ(boxes.errors.empty() ? "" : boxes.errors[0], c.error);
    EXPECT_TRUE(StatusResult().starts_with(c.statusStart)) << StatusResult();

    // The stuck thread still holds the port: the next send is refused at once.
    const size_t errorsBefore = boxes.errors.size();
    Click(window->cutButton);
    ASSERT_EQ(boxes.errors.size(), errorsBefore + 1);
    EXPECT_EQ(boxes.errors.back(), "Unable to open com port (win error code: 16)");
    EXPECT_NE(boxes.details.back().find("still inside"), std::string::npos) << boxes.details.back();

    // Once the driver lets go, sending works again.
    gReleased = true;
    std::this_thread::sleep_for(300ms);
    Click(window->cutButton);
    EXPECT_EQ(boxes.errors.size(), errorsBefore + 1) << boxes.errors.back();
    EXPECT_TRUE(StatusResult().starts_with("Sent 4 bytes to COM1")) << StatusResult();
}

INSTANTIATE_TEST_SUITE_P(Calls, GivenUpTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A cancelled send whose driver ignores the interruption is given up a second after the
// cancellation, not a second after its deadline (10 s away for a parallel port).
TEST_F(WindowTest, ACancelThatTheDriverIgnoresIsGivenUpASecondLater) {
    PtyPrinter printer;
    SysCallOverride restore;
    gReleased = false;
    devices.Set("LPT1", printer.SlavePath());
    window->portBox->setEditText("LPT1");
    kCases[0].stick(sys()); // the first write sleeps through every signal
    QTest::mouseClick(window->cutButton, Qt::LeftButton);
    QSignalSpy ended(window.get(), &MainWindow::ActionEnded);
    EXPECT_FALSE(ended.wait(700)) << "the send ended by itself";
    const auto cancelled = Clock::now();
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_TRUE(ended.wait(5000)) << "the send was not given up";
    EXPECT_LT(Clock::now() - cancelled, kGiveUpAfter + 1s);
    EXPECT_FALSE(window->Busy());
    EXPECT_TRUE(boxes.errors.empty()) << boxes.errors.front();
    EXPECT_EQ(StatusResult(),
              "Cancelled: no byte had gone out to LPT1 (" + printer.SlavePath() + ")");
    // Its thread still holds the device: the next send is refused until the driver lets go.
    Click(window->cutButton);
    ASSERT_EQ(boxes.errors.size(), 1u);
    EXPECT_NE(boxes.details.back().find("still inside"), std::string::npos) << boxes.details.back();
    gReleased = true;
    window.reset();
}

struct PhaseCase {
    const char* name;
    PortTarget target;
    SendPhase phase;
    std::string message; // "" when the send counts as done
};

void PrintTo(const PhaseCase& c, std::ostream* out) {
    *out << c.name;
}

const PortTarget kSerial{PortTarget::Leg::Serial, "COM1", "/dev/ttyUSB0"};
const PortTarget kDevice{PortTarget::Leg::DeviceFile, "LPT1", "/dev/usb/lp0"};
const PortTarget kNetwork{PortTarget::Leg::Network, "10.0.0.7", "10.0.0.7"};

const PhaseCase kPhases[] = {
    {"SerialOpening", kSerial, SendPhase::Opening, "Unable to open com port (win error code: 110)"},
    {"SerialWriting", kSerial, SendPhase::Writing,
     "WriteFile function failed (win error code: 110)"},
    {"SerialClosing", kSerial, SendPhase::Closing, ""},
    {"DeviceOpening", kDevice, SendPhase::Opening, "I/O error 110"},
    {"DeviceWriting", kDevice, SendPhase::Writing, "I/O error 110"},
    {"DeviceClosing", kDevice, SendPhase::Closing, ""},
    {"NetworkWriting", kNetwork, SendPhase::Writing,
     "The printer at 10.0.0.7:9100 took nothing for 10 s"},
    {"NetworkClosing", kNetwork, SendPhase::Closing, ""},
};

class GivenUpPhaseTest : public testing::TestWithParam<PhaseCase> {};

// A given-up send ends as the time-out of the phase it stuck in would end it.
TEST_P(GivenUpPhaseTest, EndsAsTheTimeOutWould) {
    const PhaseCase& c = GetParam();
    std::string message;
    try {
        ThrowGivenUpFailure(c.target, c.phase, 10s);
    } catch (const ActionError& failure) {
        message = failure.Message();
    }
    EXPECT_EQ(message, c.message);
}

INSTANTIATE_TEST_SUITE_P(Phases, GivenUpPhaseTest, testing::ValuesIn(kPhases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
