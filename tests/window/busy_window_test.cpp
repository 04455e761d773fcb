// SPDX-License-Identifier: MIT
// The window while an action waits on a printer: it answers, drops what the operator clicks or
// types, shows its progress, and can be closed; typed port names are taken exactly as typed.
#include "tests/support/fake_operator.h"
#include "tests/support/loopback_printer.h"
#include "tests/support/pty_printer.h"
#include "tests/support/silent_addresses.h"
#include "tests/support/syscall_override.h"
#include "tests/support/test_names.h"
#include "tests/window/window_fixture.h"
#include "window/layout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

class BusyWindowTest : public WindowTest {
protected:
    PtyPrinter printer;

    // COM1 on a printer that holds XOFF: a cut waits 1.4 s for it, then fails.
    void StartHeldCut() {
        devices.Set("COM1", printer.SlavePath());
        window->portBox->setEditText("COM1");
        window->serialPort.SetPort("COM1");
        window->serialPort.SetBaudRate(BaudRate::b19200);
        window->serialPort.Open();
        printer.Send("\x13");
        const auto start = Clock::now();
        QTest::mouseClick(window->cutButton, Qt::LeftButton);
        clickReturnedAfter = Clock::now() - start;
        ASSERT_TRUE(window->Busy());
    }

    void SpinEventsFor(std::chrono::milliseconds time) {
        const auto end = Clock::now() + time;
        while (Clock::now() < end) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    }

    Clock::duration clickReturnedAfter{};
};

TEST_F(BusyWindowTest, TheWindowAnswersAndShowsProgressWhileASendWaits) {
    StartHeldCut();
    EXPECT_LT(clickReturnedAfter, 200ms) << "the click waited for the send";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "a short send would flicker";
    SpinEventsFor(200ms);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_EQ(window->statusLine->text(), "") << "a short wait must not show progress";
    SpinEventsFor(600ms);
    const QString status = window->statusLine->text();
    EXPECT_TRUE(status.startsWith("Sending to COM1")) << status.toStdString();
    EXPECT_TRUE(status.contains("giving up in")) << status.toStdString();
    WaitForActionEnd();
    ASSERT_EQ(boxes.errors.size(), 1u);
    EXPECT_EQ(boxes.errors[0], "WriteFile function failed (win error code: 110)");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Clicks and keys made during a send are dropped, never carried out afterwards.
TEST_F(BusyWindowTest, InputDuringASendIsDropped) {
    window->show();
    StartHeldCut();
    QTest::mouseClick(window->printButton, Qt::LeftButton);
    QTest::mouseClick(window->setTBox, Qt::LeftButton);
    QTest::keyClick(window.get(), Qt::Key_P, Qt::AltModifier);
    QTest::keyClicks(window->tValueEdit, "7");
    WaitForActionEnd();
    SpinEventsFor(300ms);
    EXPECT_FALSE(window->setTBox->isChecked());
    EXPECT_EQ(window->tValueEdit->text(), "5");
    EXPECT_EQ(boxes.errors.size(), 1u) << "a dropped click ran an action";
    EXPECT_FALSE(window->Busy());
    printer.Send("\x11");
    // The two questions asked when the printer took nothing, and nothing else.
    EXPECT_EQ(ToHex(printer.ReadFor(200ms)), "10 04 02 10 04 04") << "a dropped click sent bytes";
    // Input works again once the send has ended.
    QTest::mouseClick(window->setTBox, Qt::LeftButton);
    EXPECT_TRUE(window->setTBox->isChecked());
}

// Closing the window cancels the send at once and releases the port; nothing is shown.
TEST_F(BusyWindowTest, ClosingDuringASendEndsItAndReleasesThePort) {
    window->show();
    StartHeldCut();
    SpinEventsFor(200ms);
    const auto closed = Clock::now();
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(window->WaitForAction(std::chrono::milliseconds(1000)));
    EXPECT_LT(Clock::now() - closed, 500ms) << "the send went on to its deadline";
    SpinEventsFor(100ms);
    EXPECT_TRUE(boxes.errors.empty()) << "a box was shown for a closed window";
    window.reset();
    EXPECT_TRUE(printer.SlaveIsFree()) << "the port is still held";
}

// Every control of the layout where it was: a Cancel button that appears must not move any.
std::vector<QRect> Geometries(QWidget& window) {
    std::vector<QRect> rects;
    for (const ControlPlace& place : kLayout) {
        rects.push_back(window.findChild<QWidget*>(place.name)->geometry());
    }
    return rects;
}

// A write that the printer never takes once `gWritesTaken` writes went through: it waits until
// a signal (the cancellation's) interrupts it, 5 s at most.
std::atomic<int> gWritesTaken{0};
std::atomic<int> gWritesMade{0};

ssize_t WriteThenStall(int fd, const void* data, size_t size) {
    if (gWritesMade++ < gWritesTaken) {
        return RealSysCalls().write(fd, data, size);
    }
    RealSysCalls().poll(nullptr, 0, 5000);
    errno = EINTR;
    return -1;
}

struct CancelCase {
    std::string name;
    bool withEscape; // else with the Cancel button
    bool chart;      // a chart whose writes stall after ten, else a cut to a held printer
};

void PrintTo(const CancelCase& c, std::ostream* out) {
    *out << c.name;
}

class CancelTest : public BusyWindowTest, public testing::WithParamInterface<CancelCase> {
protected:
    SysCallOverride restore;

    // The chart to LPT1 on the terminal, which takes each write as it comes; the eleventh
    // write stalls.
    void StartStallingChart() {
        devices.Set("LPT1", printer.SlavePath());
        window->portBox->setEditText("LPT1");
        window->defaultTBox->setChecked(true);
        gWritesTaken = 10;
        gWritesMade = 0;
        sys().write = WriteThenStall;
        QTest::mouseClick(window->codePageButton, Qt::LeftButton);
        ASSERT_TRUE(window->Busy());
    }
};

// Escape, or the Cancel button beside the progress, ends a send that waits at once, through
// the same path as closing the window; the status line says so and how much had gone out.
TEST_P(CancelTest, EndsTheSendAtOnceAndSaysHowMuchWentOut) {
    window->show();
    QApplication::setActiveWindow(window.get());
    const std::vector<QRect> before = Geometries(*window);
    EXPECT_TRUE(window->cancelButton->isHidden());
    if (GetParam().chart) {
        StartStallingChart();
    } else {
        StartHeldCut();
    }
    SpinEventsFor(700ms); // the progress shows
    ASSERT_TRUE(window->cancelButton->isVisible())
        << "no Cancel button beside the progress: " << window->statusLine->toolTip().toStdString();
    EXPECT_TRUE(window->statusLine->geometry().contains(window->cancelButton->geometry()));
    EXPECT_EQ(Geometries(*window), before) << "a control moved or changed size";
    const auto cancelled = Clock::now();
    if (GetParam().withEscape) {
        QTest::keyClick(window.get(), Qt::Key_Escape);
    } else {
        QTest::mouseClick(window->cancelButton, Qt::LeftButton);
    }
    WaitForActionEnd();
    EXPECT_LT(Clock::now() - cancelled, 500ms) << "the send went on to its deadline";
    EXPECT_TRUE(boxes.errors.empty()) << boxes.errors.front();
    EXPECT_TRUE(window->cancelButton->isHidden());
    if (GetParam().chart) {
        const std::vector<Bytes> pieces = ChartPieces();
        const Bytes sent = Joined({pieces.begin(), pieces.begin() + 10});
        EXPECT_EQ(ToHex(printer.ReadFor(200ms)), ToHex(sent));
        EXPECT_EQ(StatusResult(), "Cancelled: " + std::to_string(sent.size()) +
                                      " bytes in 10 writes had gone out to LPT1 (" +
                                      printer.SlavePath() + ")");
    } else {
        EXPECT_EQ(StatusResult(),
                  "Cancelled: no byte had gone out to COM1 (" + printer.SlavePath() + ")");
        printer.Send("\x11");
        EXPECT_EQ(ToHex(printer.ReadFor(200ms)), "") << "the cancelled bytes went out later";
    }
    EXPECT_EQ(Geometries(*window), before);
    // The window takes input again.
    QTest::mouseClick(window->setTBox, Qt::LeftButton);
    EXPECT_TRUE(window->setTBox->isChecked());
}

INSTANTIATE_TEST_SUITE_P(Ways, CancelTest,
                         testing::Values(CancelCase{"EscapeDuringAHeldCut", true, false},
                                         CancelCase{"ButtonDuringAHeldCut", false, false},
                                         CancelCase{"ButtonDuringAStalledChart", false, true},
                                         CancelCase{"EscapeDuringAStalledChart", true, true}),
                         ByName());

// A port text too long for the line is shortened in its middle: the time left stays readable
// beside the Cancel button.
TEST_F(BusyWindowTest, ALongPortTextLeavesTheCountdownReadable) {
    const fs::path link =
        fs::path(testing::TempDir()) / ("pt-" + std::string(150, 'p') + std::to_string(getpid()));
    fs::create_symlink(printer.SlavePath(), link);
    devices.Set("COM1", link.string());
    window->show();
    StartHeldCut();
    SpinEventsFor(700ms);
    const QString shown = window->statusLine->text();
    fs::remove(link);
    EXPECT_TRUE(shown.contains(QRegularExpression("giving up in \\d+\\.\\d s$")))
        << shown.toStdString();
    EXPECT_LE(window->statusLine->fontMetrics().horizontalAdvance(shown),
              window->cancelButton->x() - window->statusLine->x())
        << shown.toStdString();
    WaitForActionEnd();
}

// A host name with three addresses that all stay silent: one countdown runs for the whole
// connect, never starting again for the next address.
TEST_F(WindowTest, OneCountdownForAllTheAddressesOfAName) {
    FullBacklog silent;
    gAddressPorts = {silent.Address().port, silent.Address().port, silent.Address().port};
    SysCallOverride restore;
    sys().getaddrinfo = SeveralAddresses;
    window->portBox->setEditText("tcp://printer-test-host:9100");
    QTest::mouseClick(window->cutButton, Qt::LeftButton);
    std::vector<double> countdown;
    const QRegularExpression left("giving up in (\\d+\\.\\d) s");
    const auto end = Clock::now() + 6s;
    while (window->Busy() && Clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const QRegularExpressionMatch match = left.match(window->statusLine->text());
        if (match.hasMatch()) {
            countdown.push_back(match.captured(1).toDouble());
        }
    }
    WaitForActionEnd();
    ASSERT_GT(countdown.size(), 10u);
    EXPECT_GE(countdown.front(), 2.0);
    EXPECT_TRUE(std::is_sorted(countdown.rbegin(), countdown.rend()))
        << "the countdown started again";
    ASSERT_EQ(boxes.errors.size(), 1u);
    EXPECT_EQ(boxes.errors[0], "Cannot connect to printer-test-host:9100: none of its 3 addresses "
                               "answered within 3 s (check the address, the cable and that the "
                               "printer is on)");
}

struct TypedCase {
    std::string typed;
    bool sends; // false: the notice, and nothing sent
};

void PrintTo(const TypedCase& c, std::ostream* out) {
    *out << '[' << c.typed << ']';
}

class TypedPortTest : public WindowTest, public testing::WithParamInterface<TypedCase> {};

// What the box shows is what is matched: typed text is not folded onto an entry when the box
// loses focus, while a typed prefix still completes to the entry it starts.
TEST_P(TypedPortTest, TheBoxMatchesExactlyWhatItShows) {
    PtyPrinter printer;
    devices.Set("COM1", printer.SlavePath());
    devices.Set("LPT1", printer.SlavePath());
    window->show();
    QApplication::setActiveWindow(window.get());
    window->portBox->setFocus();
    QTest::keyClicks(window->portBox->lineEdit(), QString::fromStdString(GetParam().typed));
    QTest::keyClick(window->portBox->lineEdit(), Qt::Key_Tab); // the box loses focus
    Click(window->cutButton);
    if (GetParam().sends) {
        EXPECT_EQ(ToHex(printer.Read(4)), "1D 56 42 18");
        EXPECT_TRUE(boxes.notices.empty());
    } else {
        EXPECT_EQ(window->portBox->currentText().toStdString(), GetParam().typed);
        ASSERT_EQ(boxes.notices.size(), 1u);
        EXPECT_EQ(ToHex(printer.ReadFor(100ms)), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, TypedPortTest,
                         testing::Values(TypedCase{"com1", false}, TypedCase{"lpt1", false},
                                         TypedCase{" COM1", false}, TypedCase{"COM5", false},
                                         TypedCase{"Com1", false}, TypedCase{"COM1", true},
                                         TypedCase{"COM", true}), // completes to COM1
                         [](const auto& info) { return NameFor(info.param.typed); });

} // namespace
