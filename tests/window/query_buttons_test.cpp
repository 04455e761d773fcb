// SPDX-License-Identifier: MIT
// Printer Status and Find through the real window, against a printer on a pseudo-terminal.
#include "tests/support/answering_printer.h"
#include "tests/support/pty_printer.h"
#include "tests/window/window_fixture.h"
#include "window/layout.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <fstream>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Each test starts with COM1 mapped to the pseudo-terminal's slave and typed into the port box, so
// every click reaches the fake printer that answers on the master side.
class QueryButtonsTest : public WindowTest {
protected:
    PtyPrinter printer;
    // SetUp runs after the WindowTest members and the printer member are built, so the window and
    // the device map already exist when COM1 is mapped.
    void SetUp() override {
        devices.Set("COM1", printer.SlavePath());
        window->portBox->setEditText("COM1");
    }
    // The result line without its time stamp.
    std::string StatusLine() { return StatusResult(); }
};

TEST_F(QueryButtonsTest, StatusShowsTheAnswerInTheStatusLineAndInFullInABox) {
    // The reply table is the healthy one with only the answer to 10 04 04 replaced by 72; the
    // server answers from the master end for as long as it lives, so it must outlive the click.
    QueryServer server(printer.MasterFd(), AnswerFrom(With(HealthyReplies(), "10 04 04", "72")));
    Click(window->statusButton);
    EXPECT_EQ(StatusLine(),
              "Printer on COM1 (" + printer.SlavePath() + ", 19200 baud): out of paper");
    ASSERT_EQ(boxes.answers.size(), 1u);
    EXPECT_EQ(boxes.answers[0], "The printer reports: out of paper");
    // Each detail line is searched with the newlines around it so that a match is a whole line;
    // "Took " has only the leading one because a duration follows it.
    for (const char* line :
         {"\nPaper: out\n", "\nModel: TM-T20II\n", "\nDLE EOT 4: 72\n", "\nTook "}) {
        EXPECT_NE(boxes.details.back().find(line), std::string::npos) << boxes.details.back();
    }
    EXPECT_TRUE(boxes.errors.empty());
    // Asking must leave the port closed again once the answer is shown.
    EXPECT_FALSE(window->serialPort.IsOpen());
}

TEST_F(QueryButtonsTest, APrinterThatAnswersNothingIsNoAnswer) {
    // An empty Answer to every request makes the printer silent; the detail then suggests another
    // speed.
    QueryServer server(printer.MasterFd(), [](const Bytes&) { return Answer{}; });
    Click(window->statusButton);
    EXPECT_EQ(StatusLine(), "Printer on COM1 (" + printer.SlavePath() + ", 19200 baud): no answer");
    ASSERT_EQ(boxes.answers.size(), 1u);
    EXPECT_EQ(boxes.answers[0], "No answer from the printer");
    EXPECT_NE(boxes.details.back().find("another speed"), std::string::npos);
}

TEST_F(QueryButtonsTest, FindSetsTheBaudBox) {
    const int master = printer.MasterFd();
    // The server reads the speed the window has set on the line and answers only at 57600, so Find
    // has to step through speeds until it reaches that one; the master fd is copied into the
    // lambda.
    QueryServer server(master, [master](const Bytes&) {
        return ReadLineSettings(master).speed == 57600 ? Reply(Hex("12")) : Answer{};
    });
    Click(window->findButton);
    EXPECT_EQ(window->baudBox->currentText(), "57600");
    EXPECT_EQ(StatusLine(),
              "COM1 (" + printer.SlavePath() + "): the printer answers at 57600 baud");
    ASSERT_EQ(boxes.answers.size(), 1u);
    EXPECT_EQ(boxes.answers[0], "The printer answers at 57600 baud");

    // The next send goes out at the speed found.
    Click(window->cutButton);
    // The speed is read back from the printer's end of the line, showing that Find's result is
    // used for sending and not only shown.
    EXPECT_EQ(printer.Settings().speed, 57600);
}

TEST_F(QueryButtonsTest, FindOnAPortWithoutASpeedIsAnError) {
    // The process id keeps parallel runs apart; an empty plain file is a port with no line speed.
    const std::string file = testing::TempDir() + "pt-window-find-" + std::to_string(getpid());
    std::ofstream(file) << "";
    window->portBox->setEditText(QString::fromStdString(file));
    Click(window->findButton);
    ASSERT_EQ(boxes.errors.size(), 1u);
    EXPECT_EQ(ErrorBoxText(boxes.errors[0]), "Only a serial port has a speed to find.");
    EXPECT_EQ(boxes.details.back(),
              "Port: " + file +
                  "\nReason: A printer device or a file has no line speed to search for\nChoose "
                  "a serial port (COM1 to COM4, or a /dev/tty... path) to find its speed.");
    // A failed Find leaves the baud box at its starting 19200.
    EXPECT_EQ(window->baudBox->currentText(), "19200");
    std::remove(file.c_str());
}

TEST_F(QueryButtonsTest, AnUnknownPortBringsTheNotice) {
    // COM9 is not among the port names, so the window shows the notice and asks the printer
    // nothing.
    window->portBox->setEditText("COM9");
    Click(window->statusButton);
    ASSERT_EQ(boxes.notices.size(), 1u);
    EXPECT_TRUE(boxes.answers.empty());
}

// The window stays alive while it asks, and closing it ends the search at once.
TEST_F(QueryButtonsTest, ClosingDuringTheSearchCancelsIt) {
    QueryServer server(printer.MasterFd(), [](const Bytes&) { return Answer{}; });
    // A bare mouseClick is used instead of Click, which would wait for the action to end; the test
    // needs the search still running.
    QTest::mouseClick(window->findButton, Qt::LeftButton);
    ASSERT_TRUE(window->Busy());
    // qWait keeps handling events, so the window stays responsive while the silent printer keeps
    // the search going.
    QTest::qWait(300);
    EXPECT_TRUE(window->Busy());
    const auto start = std::chrono::steady_clock::now();
    window->close();
    EXPECT_TRUE(window->WaitForAction(1000ms));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1000ms);
    // The ended signal is let through before the check that a closed window showed no answer box.
    WaitForActionEnd();
    EXPECT_TRUE(boxes.answers.empty()) << "a closed window shows nothing";
}

// A send the printer takes nothing of says what the printer reports.
TEST_F(QueryButtonsTest, AStalledSendSaysWhatThePrinterReports) {
    QueryServer server(printer.MasterFd(),
                       AnswerFrom({{Hex("10 04 02"), Hex("32")}, {Hex("10 04 04"), Hex("72")}}));
    // The port is opened before the cut and the printer's byte holds its output; waiting until
    // output has stopped makes the cut's write stall rather than race the byte.
    window->serialPort.SetPort("COM1");
    window->serialPort.Open();
    printer.Send("\x13");
    ASSERT_TRUE(printer.WaitUntilOutputStopped(2s));
    Click(window->cutButton);
    ASSERT_EQ(boxes.errors.size(), 1u);
    EXPECT_EQ(boxes.errors[0], "WriteFile function failed (win error code: 110)");
    EXPECT_NE(boxes.details.back().find("The printer reports: out of paper."), std::string::npos)
        << boxes.details.back();
    // The status line joins the write error and what the printer reports with an em dash.
    EXPECT_EQ(StatusLine(), "Failed on COM1 (" + printer.SlavePath() +
                                "): WriteFile function failed (win error code: 110) \u2014 The "
                                "printer reports: out of paper");
}

TEST_F(WindowTest, TheQuestionButtonsCoverNoOtherControl) {
    // Each added control is checked against every place in kLayout except the one with its own
    // name.
    for (const char* added : {"find", "ask"}) {
        const QRect rect = Control(added)->geometry();
        for (const ControlPlace& place : kLayout) {
            if (std::string(place.name) != added) {
                EXPECT_FALSE(rect.intersects(Control(place.name)->geometry()))
                    << added << " covers " << place.name;
            }
        }
    }
}

} // namespace
