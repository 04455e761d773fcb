// SPDX-License-Identifier: MIT
// The window while an action waits on a printer: it answers, drops what the operator clicks or
// types, shows its progress, and can be closed; typed port names are taken exactly as typed.
#include "tests/support/fake_operator.h"
#include "tests/support/pty_printer.h"
#include "tests/support/test_names.h"
#include "tests/window/window_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <chrono>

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
