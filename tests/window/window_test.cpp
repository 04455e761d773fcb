// SPDX-License-Identifier: MIT
#include "ports/device_map.h"
#include "tests/support/fake_operator.h"
#include "tests/support/pty_printer.h"
#include "tests/window/window_fixture.h"
#include "window/layout.h"
#include "window/main_window.h"
#include "window/message_boxes.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// A control's object name and its designed position and size in pixels.
struct Place {
    const char* name;
    int left, top, width, height;
};

// The layout as designed, at scale 1.
constexpr Place kDesigned[] = {
    {"Label1", 29, 8, 157, 22},  {"Label4", 205, 8, 140, 22}, {"dk", 26, 36, 159, 30},
    {"sd", 207, 36, 146, 30},    {"szt", 16, 79, 153, 40},    {"ph", 160, 79, 153, 41},
    {"st", 312, 79, 97, 41},     {"cs", 408, 85, 49, 27},     {"Label5", 464, 80, 178, 16},
    {"ad", 464, 96, 169, 17},    {"szt0", 16, 128, 161, 25},  {"pt", 160, 120, 153, 41},
    {"st0", 312, 120, 97, 41},   {"cst", 408, 126, 49, 27},   {"Button1", 16, 216, 135, 45},
    {"Open", 168, 216, 135, 45}, {"cut", 320, 216, 135, 45},  {"QButton", 472, 216, 135, 45},
    {"find", 360, 36, 80, 30},   {"ask", 472, 120, 135, 41},
};

TEST_F(WindowTest, LayoutAtDesignScale) {
    // 653 by 286 is the window's size at scale 1, and every control must sit exactly where the
    // table puts it.
    EXPECT_EQ(window->size(), QSize(653, 286));
    for (const Place& place : kDesigned) {
        QWidget* control = Control(place.name);
        ASSERT_NE(control, nullptr) << place.name;
        EXPECT_EQ(control->geometry(), QRect(place.left, place.top, place.width, place.height))
            << place.name;
    }
}

TEST_F(WindowTest, LayoutScalesWithTheFont) {
    // At scale 1.5 each value is multiplied and halves are rounded up: 653 × 1.5 = 979.5 gives
    // 980, and the port box's designed 26, 36, 159, 30 gives 39, 54, 239, 45.
    MainWindow big(devices, boxes, 1.5);
    EXPECT_EQ(big.size(), QSize(980, 429));
    EXPECT_EQ(big.portBox->geometry(), QRect(39, 54, 239, 45));
    // 708, 324, 203, 68 is 472, 216, 135, 45 times 1.5, with 202.5 and 67.5 rounded up.
    EXPECT_EQ(big.exitButton->geometry(), QRect(708, 324, 203, 68));
    // 19 × 1.5 = 28.5, rounded up to 29.
    EXPECT_EQ(big.printButton->font().pixelSize(), 29); // 19 px scaled
    EXPECT_EQ(window->printButton->font().pixelSize(), 19);
    EXPECT_TRUE(window->printHButton->font().bold());
    EXPECT_EQ(window->tRangeLabel->font().pixelSize(), 13);
}

// The window builds its edit boxes with its own font as the application's default; what the
// rest of the program shows in the default font (message boxes) keeps the desktop's.
TEST(WindowFontTest, BuildingTheWindowLeavesTheApplicationsDefaultFontAsItWas) {
    // The default font is read before any window exists, so the later comparison shows that
    // building one left it unchanged.
    const QFont before = QApplication::font();
    DeviceMap devices;
    RecordingBoxes boxes;
    MainWindow window(devices, boxes, 1.0);
    // If the window's font equalled the default, the check below would prove nothing, so the test
    // stops here.
    ASSERT_NE(window.font(), before) << "the test needs a window font unlike the default";
    EXPECT_EQ(QApplication::font(), before);
    // A new message box takes the application's default font, so it must still show the desktop's.
    QMessageBox box;
    EXPECT_EQ(box.font(), before);
    // The controls keep the fonts the window gave them.
    EXPECT_EQ(window.tValueEdit->font(), MakeFont(kArialBold, 1.0));
    EXPECT_EQ(window.portBox->font(), MakeFont(kArialBig, 1.0));
}

// A desktop may give kinds of controls fonts of their own (menus, tool buttons); they stay.
TEST(WindowFontTest, BuildingTheWindowKeepsTheFontsGivenToKindsOfControls) {
    // The per-class font for QMenu is saved, replaced with a distinctive one, and restored at the
    // end so later tests see the old one; the window is built and destroyed inside the scope
    // before the check.
    const QFont before = QApplication::font("QMenu");
    const QFont menuFont("DejaVu Serif", 14, QFont::Bold);
    QApplication::setFont(menuFont, "QMenu");
    {
        DeviceMap devices;
        RecordingBoxes boxes;
        MainWindow window(devices, boxes, 1.0);
    }
    EXPECT_EQ(QApplication::font("QMenu"), menuFont);
    QApplication::setFont(before, "QMenu");
}

TEST_F(WindowTest, CaptionsTextsAndInitialStates) {
    // The texts are compared exactly as they stand, with the ampersands that mark keyboard
    // shortcuts and every space.
    EXPECT_EQ(window->windowTitle(), "Printer Test Program V1.01");
    EXPECT_EQ(window->objectName(), "Form1");
    // The window offers minimising but not maximising.
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(window->portLabel->text(), "Select Printer port:");
    EXPECT_EQ(window->baudLabel->text(), "Select Baudrate:");
    EXPECT_EQ(window->tRangeLabel->text(), "00 H <=T<=0F H(Hexadicimal)");
    const std::pair<QAbstractButton*, const char*> captions[] = {
        {window->exitButton, "&Exit"},
        {window->printButton, "&Print"},
        {window->drawerButton, "Cash &Draweer"},
        {window->cutButton, "&Cut Paper"},
        {window->setTBox, "Set T Parameter"},
        {window->printHButton, "Print H"},
        {window->setTButton, "Set  T ="},
        {window->defaultTBox, "Set Default t"},
        {window->codePageButton, "Print CodePage"},
        {window->setDefaultTButton, "Set  t ="},
        {window->additionalCommandBox, "Additional Command"},
        {window->statusButton, "Printer &Status"},
        {window->findButton, "&Find"}};
    for (auto [button, caption] : captions) {
        EXPECT_EQ(button->text(), caption);
    }
    QStringList portEntries, baudEntries;
    for (int i = 0; i < window->portBox->count(); ++i) {
        portEntries << window->portBox->itemText(i);
    }
    for (int i = 0; i < window->baudBox->count(); ++i) {
        baudEntries << window->baudBox->itemText(i);
    }
    EXPECT_EQ(portEntries, QStringList({"LPT1", "LPT2", "COM1", "COM2", "COM3", "COM4"}));
    // The baud list ends with an empty entry.
    EXPECT_EQ(baudEntries, QStringList({"4800", "9600", "19200", "38400", "115200", ""}));
    // The port box starts empty, so an action at start brings the notice instead of touching a
    // port.
    EXPECT_EQ(window->portBox->currentText(), "");
    EXPECT_EQ(window->baudBox->currentText(), "19200");
    EXPECT_TRUE(window->portBox->isEditable() && window->baudBox->isEditable());
    EXPECT_EQ(window->tValueEdit->text(), "5");
    EXPECT_EQ(window->defaultTValueEdit->text(), "0");
    for (QCheckBox* box : {window->setTBox, window->defaultTBox, window->additionalCommandBox}) {
        EXPECT_FALSE(box->isChecked());
        EXPECT_TRUE(box->isEnabled());
    }
    // The controls governed by the unticked check boxes start disabled.
    for (QWidget* off : std::initializer_list<QWidget*>{
             window->printHButton, window->setTButton, window->tValueEdit, window->codePageButton,
             window->setDefaultTButton, window->defaultTValueEdit}) {
        EXPECT_FALSE(off->isEnabled()) << off->objectName().toStdString();
    }
    EXPECT_FALSE(window->serialPort.IsOpen());
}

// Where Tab goes from dk, by object name, until it comes back to dk.
QStringList TabCycle(MainWindow& form) {
    // Tab moves focus only in an active window, so the form is shown and activated before focus is
    // put on the port box, dk.
    form.show();
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    form.portBox->setFocus();
    QStringList visited;
    // Twenty steps bound the walk if the cycle never returns to dk; it stops as soon as the first
    // name comes round again.
    for (int i = 0; i < 20; ++i) {
        QWidget* focus = QApplication::focusWidget();
        // Focus may rest on a child such as the line edit inside a combo box; climbing to the
        // form's direct child gives the name the layout uses.
        while (focus != nullptr && focus->parentWidget() != &form) {
            focus = focus->parentWidget(); // the line edit inside a combo box
        }
        const QString name = focus ? focus->objectName() : QString("<none>");
        if (!visited.isEmpty() && name == visited.front()) {
            break;
        }
        visited << name;
        // The key goes to the real focus widget, not the one climbed to, so Qt routes Tab as it
        // would for a user.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    return visited;
}

TEST_F(WindowTest, TabOrderFollowsTheEnabledControls) {
    // Unticked rows are skipped; ticking setTBox adds ph, st and cs after szt, and ticking
    // defaultTBox adds pt, st0 and cst after szt0.
    const QStringList base{"dk",  "sd",  "find", "QButton", "Button1", "Open",
                           "cut", "ask", "szt",  "szt0",    "ad"};
    EXPECT_EQ(TabCycle(*window), base);
    window->setTBox->setChecked(true);
    EXPECT_EQ(TabCycle(*window),
              QStringList({"dk", "sd", "find", "QButton", "Button1", "Open", "cut", "ask", "szt",
                           "ph", "st", "cs", "szt0", "ad"}));
    window->setTBox->setChecked(false);
    window->defaultTBox->setChecked(true);
    EXPECT_EQ(TabCycle(*window),
              QStringList({"dk", "sd", "find", "QButton", "Button1", "Open", "cut", "ask", "szt",
                           "szt0", "pt", "st0", "cst", "ad"}));
}

TEST_F(WindowTest, CheckBoxesGovernTheirRowsAndKeepTexts) {
    struct Row {
        QCheckBox* box;
        std::vector<QWidget*> governed;
        QLineEdit* edit;
    };
    for (const Row& row :
         {Row{window->setTBox,
              {window->printHButton, window->setTButton, window->tValueEdit},
              window->tValueEdit},
          Row{window->defaultTBox,
              {window->codePageButton, window->setDefaultTButton, window->defaultTValueEdit},
              window->defaultTValueEdit}}) {
        // The edit is set to 7 so the test can see that toggling its box never resets the text.
        row.edit->setText("7");
        // Four clicks from unticked go ticked, unticked, ticked, unticked, so each row ends as it
        // started.
        for (bool ticked : {true, false, true, false}) {
            Click(row.box);
            EXPECT_EQ(row.box->isChecked(), ticked);
            for (QWidget* control : row.governed) {
                EXPECT_EQ(control->isEnabled(), ticked) << control->objectName().toStdString();
            }
            EXPECT_EQ(row.edit->text(), "7");
        }
    }
    // ad is usable whatever the rows do.
    Click(window->additionalCommandBox);
    EXPECT_TRUE(window->additionalCommandBox->isChecked());
    EXPECT_TRUE(window->additionalCommandBox->isEnabled());
}

TEST_F(WindowTest, ActionsAtStartBringTheNoticeWithABusyCursor) {
    // With the port box still empty each of the three clicks brings the notice; busyWhileShown
    // records whether the wait cursor was set at that moment.
    for (QPushButton* button : {window->printButton, window->drawerButton, window->cutButton}) {
        Click(button);
    }
    ASSERT_EQ(boxes.notices.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(boxes.notices[i], "NOTICE:Please select the correct communication port!");
        EXPECT_TRUE(boxes.busyWhileShown[i]);
    }
    EXPECT_TRUE(boxes.errors.empty());
    // The wait cursor must be removed after each notice.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "busy cursor left behind";
}

TEST_F(WindowTest, AFailureIsShownAndTheWindowGoesOn) {
    window->setTBox->setChecked(true);
    // "G" is no number, and the error quotes it with a $ in front; ErrorBoxText adds the full
    // stop.
    window->tValueEdit->setText("G");
    window->portBox->setEditText("COM1");
    Click(window->setTButton);
    ASSERT_EQ(boxes.errors.size(), 1u);
    EXPECT_EQ(ErrorBoxText(boxes.errors[0]), "'$G' is not a valid integer value.");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Every control keeps its state and the next action runs.
    EXPECT_EQ(window->tValueEdit->text(), "G");
    EXPECT_TRUE(window->setTButton->isEnabled());
    EXPECT_EQ(window->portBox->currentText(), "COM1");
    // Emptying the port box makes the next cut bring the notice, which shows the window still runs
    // actions after an error.
    window->portBox->setEditText("");
    Click(window->cutButton);
    EXPECT_EQ(boxes.notices.size(), 1u);
}

TEST(ErrorBoxTextTest, FullStopRule) {
    // As the rows show, a full stop is added to text that ends in a letter, a digit or ?, but not
    // to text ending in ., !, ) or a space; empty text stays empty.
    const std::pair<std::string, std::string> rows[] = {
        {"File not found", "File not found."},
        {"I/O error 21", "I/O error 21."},
        {"Unable to open com port (win error code: 2)",
         "Unable to open com port (win error code: 2)"},
        {"Done.", "Done."},
        {"Stop!", "Stop!"},
        {"trailing ", "trailing "},
        {"what?", "what?."},
        {"", ""}};
    for (const auto& [message, shown] : rows) {
        EXPECT_EQ(ErrorBoxText(message), shown) << message;
    }
}

TEST(MessageBoxTest, NoticeAndErrorBoxes) {
    // The notice has no icon and a single OK that is both the default and the escape button; its
    // title has two spaces before V1.01, where the window's title has one.
    auto notice = MakeNoticeBox("NOTICE:Please select the correct communication port!", nullptr);
    EXPECT_EQ(notice->windowTitle(), "Printer Test Program  V1.01");
    EXPECT_EQ(notice->icon(), QMessageBox::NoIcon);
    EXPECT_EQ(notice->text(), "NOTICE:Please select the correct communication port!");
    ASSERT_EQ(notice->buttons().size(), 1);
    EXPECT_EQ(notice->buttons()[0]->text().remove('&'), "OK");
    EXPECT_EQ(notice->defaultButton(), notice->buttons()[0]);
    EXPECT_EQ(notice->escapeButton(), notice->buttons()[0]);
    EXPECT_EQ(notice->windowModality(), Qt::ApplicationModal);

    auto error = MakeErrorBox("File not found", nullptr);
    EXPECT_EQ(error->windowTitle(), "Printer Test Program  V1.01");
    EXPECT_EQ(error->icon(), QMessageBox::Critical);
    // The error box applies the full-stop rule to its text.
    EXPECT_EQ(error->text(), "File not found.");
    EXPECT_EQ(error->buttons().size(), 1);
}

TEST_F(WindowTest, CentredOnTheScreenAtFirstShow) {
    // CenterOnScreen is called before show, as at the first show.
    window->CenterOnScreen();
    window->show();
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // The frame geometry includes the window's decorations and is compared with the centre of the
    // screen's available area.
    const QPoint offset = window->frameGeometry().center() - screenCentre;
    // Rounding of odd sizes on both sides may leave a pixel or two; off-centre is hundreds.
    EXPECT_LE(std::abs(offset.x()), 2);
    EXPECT_LE(std::abs(offset.y()), 2);
}

TEST_F(WindowTest, PortBoxTooltipNamesTheDevices) {
    devices.Set("COM1", "/dev/ttyUSB0");
    // A second window is built after Set, so its tooltip is made with COM1 mapped; LPT1, left
    // unmapped, must still name /dev/lp0.
    MainWindow mapped(devices, boxes, 1.0);
    const QString tip = mapped.portBox->toolTip();
    EXPECT_TRUE(tip.contains("COM1 → /dev/ttyUSB0")) << tip.toStdString();
    EXPECT_TRUE(tip.contains("LPT1 → /dev/lp0")) << tip.toStdString();
}

// Through the real window: choose the port in the port box, click, and read what the printer got.
TEST_F(WindowTest, EndToEndOverAPseudoTerminal) {
    PtyPrinter printer;
    devices.Set("COM1", printer.SlavePath());
    // Index 2 is COM1 in the port list checked above.
    window->portBox->setCurrentIndex(2);
    ASSERT_EQ(window->portBox->currentText(), "COM1");
    Click(window->cutButton);
    EXPECT_EQ(ToHex(printer.Read(4)), "1D 56 42 18");
    EXPECT_EQ(printer.Settings().speed, 19200);

    // Ticking setTBox enables setTButton, which sends with the T value still at its starting 5.
    Click(window->setTBox);
    Click(window->setTButton);
    EXPECT_EQ(ToHex(printer.Read(11)), "02 04 80 05 1F 1B 1F F9 00 0A 0A");
    // Index 0 is 4800, so the print must go out at that speed, as read back from the printer's
    // end.
    window->baudBox->setCurrentIndex(0);
    Click(window->printButton);
    EXPECT_EQ(printer.Read(259).size(), 259u);
    EXPECT_EQ(printer.Settings().speed, 4800);
    EXPECT_TRUE(boxes.errors.empty() && boxes.notices.empty());
    // A successful send leaves the port closed.
    EXPECT_FALSE(window->serialPort.IsOpen());
}

TEST_F(WindowTest, ExitClosesAndDestroyingReleasesAPortLeftOpen) {
    PtyPrinter printer;
    devices.Set("COM2", printer.SlavePath());
    window->show();
    window->portBox->setEditText("COM2");
    // Opening the port first and having the printer send its byte makes the cut's write time out,
    // which leaves the port open.
    window->serialPort.SetPort("COM2");
    window->serialPort.SetBaudRate(BaudRate::b19200);
    window->serialPort.Open();
    printer.Send("\x13"); // the write will time out and leave the port open
    Click(window->cutButton);
    ASSERT_EQ(boxes.errors.size(), 1u);
    EXPECT_TRUE(window->serialPort.IsOpen());

    // Exit only hides the window; destroying it must release the port, as SlaveIsFree checks.
    Click(window->exitButton);
    EXPECT_FALSE(window->isVisible());
    window.reset();
    EXPECT_TRUE(printer.SlaveIsFree()) << "the port is still held";
}

// An idle window keeps no other program out of a port that a failed send left open.
TEST_F(WindowTest, APortLeftOpenIsFreeForOtherProgramsOnceTheActionHasEnded) {
    PtyPrinter printer;
    devices.Set("COM2", printer.SlavePath());
    window->portBox->setEditText("COM2");
    window->serialPort.SetPort("COM2");
    window->serialPort.SetBaudRate(BaudRate::b19200);
    window->serialPort.Open();
    printer.Send("\x13"); // the write will time out and leave the port open
    Click(window->cutButton);
    ASSERT_EQ(boxes.errors.size(), 1u);
    EXPECT_TRUE(window->serialPort.IsOpen());
    // The port object still reports open, yet the device is not held while the window is idle.
    EXPECT_TRUE(printer.SlaveIsFree()) << "the idle window still holds the port";
}

} // namespace

namespace {

// The list shows the connected devices after the six names, read again each time it opens;
// choosing one puts its path, not its description, into the box.
TEST_F(WindowTest, ThePortListShowsTheConnectedDevicesEachTimeItOpens) {
    // The detector captures the vector by reference, so changes later in the test are what the
    // next popup shows.
    std::vector<DetectedDevice> connected{{"/dev/usb/lp0", "EPSON TM-T20II \u2014 USB printer",
                                           DetectedKind::UsbPrinter, true, "", "lp0"}};
    window->portBox->SetDetector([&] { return connected; });
    window->show();
    window->portBox->setEditText("typed");
    // Opening the popup reads the detector again: six names plus one device gives 7 items, the
    // device at index 6.
    window->portBox->showPopup();
    window->portBox->hidePopup();
    ASSERT_EQ(window->portBox->count(), 7);
    EXPECT_EQ(window->portBox->itemText(6), "/dev/usb/lp0");
    EXPECT_EQ(window->portBox->itemData(6, PortBox::kDescriptionRole).toString(),
              QString::fromUtf8("EPSON TM-T20II \u2014 USB printer"));
    // Refreshing the list must not replace the text typed into the box.
    EXPECT_EQ(window->portBox->currentText(), "typed") << "opening the list changed the text";

    connected.push_back({"/dev/serial/by-id/usb-FTDI_FT232R-if00-port0",
                         "FTDI FT232R USB UART \u2014 USB serial \u2014 join the group dialout "
                         "to use it",
                         DetectedKind::UsbSerial, false, "dialout", "ttyUSB0"});
    // A second device gives 8 items; choosing index 7 puts its path into the box.
    window->portBox->showPopup(); // plugged in meanwhile
    window->portBox->hidePopup();
    ASSERT_EQ(window->portBox->count(), 8);
    window->portBox->setCurrentIndex(7);
    EXPECT_EQ(window->portBox->currentText(), "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0");

    // With the vector empty the list shrinks back to the six names.
    connected.clear(); // unplugged
    window->portBox->showPopup();
    window->portBox->hidePopup();
    EXPECT_EQ(window->portBox->count(), 6);
}

} // namespace

namespace {

// The layout is absolute: the window keeps the size its scale gives it, whatever asks.
TEST_F(WindowTest, TheWindowsSizeIsFixed) {
    window->show();
    // Requests smaller and larger than the designed size are both refused once events are handled;
    // minimum and maximum size are equal.
    window->resize(300, 120);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->size(), QSize(653, 286));
    window->resize(2000, 1000);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->size(), QSize(653, 286));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
}

} // namespace

namespace {

// The status line ends each action with what happened, kept until the next action; the boxes
// carry the detail beneath their text.
TEST_F(WindowTest, TheStatusLineSaysWhatHappened) {
    PtyPrinter printer;
    devices.Set("COM1", printer.SlavePath());
    window->portBox->setEditText("COM1");
    Click(window->cutButton);
    EXPECT_EQ(printer.Read(4).size(), 4u);
    EXPECT_EQ(StatusResult(), "Sent 4 bytes to COM1 (" + printer.SlavePath() + ", 19200 baud)");
    // Text equal to the tooltip means the visible line was not shortened.
    EXPECT_EQ(window->statusLine->text(), window->statusLine->toolTip()) << "a short line was cut";

    // LPT2 is mapped to a path that does not exist; the detail names the environment variable to
    // set.
    devices.Set("LPT2", "/dev/printer-test-missing");
    window->portBox->setEditText("LPT2");
    Click(window->printButton);
    ASSERT_EQ(boxes.errors.size(), 1u);
    EXPECT_EQ(boxes.errors[0], "File not found");
    EXPECT_EQ(StatusResult(), "Failed on LPT2 (/dev/printer-test-missing): File not found");
    EXPECT_NE(boxes.details.back().find("Set PRINTER_TEST_LPT2"), std::string::npos)
        << boxes.details.back();

    // "lpt2" differs from LPT2 only in case, and it names no port.
    window->portBox->setEditText("lpt2");
    Click(window->cutButton);
    EXPECT_EQ(StatusResult(), "Not sent: \u201clpt2\u201d names no port");
    EXPECT_NE(boxes.details.back().find("case included"), std::string::npos);

    // A value that is no number stops the action before any port is touched.
    window->portBox->setEditText("LPT2");
    window->setTBox->setChecked(true);
    window->tValueEdit->setText("G");
    // The port is never opened: the value fails before any send.
    Click(window->setTButton);
    EXPECT_EQ(StatusResult(), "Failed: '$G' is not a valid integer value");
}

// A send repeated with the same result is seen to have happened: each line shows its time, and
// one that repeats the line before shows how often it came in a row.
TEST_F(WindowTest, ARepeatedSendIsVisiblyNew) {
    PtyPrinter printer;
    devices.Set("COM1", printer.SlavePath());
    window->portBox->setEditText("COM1");
    const std::string sent = "Sent 4 bytes to COM1 (" + printer.SlavePath() + ", 19200 baud)";
    std::vector<QString> shown;
    // The same cut three times gives no prefix, then 2×, then 3×; the shown text differs each
    // time, so a repeat is visible.
    for (const char* count : {"", "2\u00d7 ", "3\u00d7 "}) {
        Click(window->cutButton);
        EXPECT_EQ(StatusResult(), count + sent);
        shown.push_back(window->statusLine->text());
    }
    EXPECT_NE(shown[0], shown[1]);
    EXPECT_NE(shown[1], shown[2]);
    // Twelve bytes are three cuts of four.
    EXPECT_EQ(printer.Read(12).size(), 12u);
    window->portBox->setEditText("COM5");
    // A different result in between ends the run, so the next identical send shows no count.
    Click(window->cutButton);
    EXPECT_EQ(StatusResult(), "Not sent: \u201cCOM5\u201d names no port");
    window->portBox->setEditText("COM1");
    Click(window->cutButton);
    EXPECT_EQ(StatusResult(), sent) << "the count went on across another result";
}

} // namespace
