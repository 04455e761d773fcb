// SPDX-License-Identifier: MIT
// The virtual printer's window with a real printer behind it, driven as the front end drives
// it: the controls change the answers, the controls show changes made elsewhere, the roll
// grows as the printer prints and each cut separates receipts.
#include "tests/support/fake_operator.h"
#include "tools/virtual_printer/front/printer_window.h"
#include "tools/virtual_printer/printer.h"

#include <QApplication>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

Options WindowOptions(const fs::path& dir) {
    Options options;
    options.link = (dir / "printer").string();
    options.png = (dir / "png").string();
    options.window = true;
    return options;
}

class PrinterWindowTest : public testing::Test {
protected:
    PrinterWindowTest() {
        EXPECT_EQ(printer.Open(), "");
        printer.AttachView(&feed);
        window.resize(1000, 500);
        window.show();
        Turn();
    }
    ~PrinterWindowTest() override {
        printer.AttachView(nullptr);
        close(devNull);
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    // One turn of the printer's loop and of the window's: the controls posted go to the
    // printer, a pause in the stream, and the window shows what the printer reported.
    void Turn() {
        ApplyWindowControls(&controls, printer);
        printer.Pause();
        window.TakeNews();
        QApplication::processEvents();
    }
    std::string Ask(const std::string& hex) {
        printer.Receive(Hex(hex));
        Turn();
        return ToHex(printer.TakeAnswers());
    }
    void Print(const Bytes& bytes) {
        printer.Receive(bytes);
        Turn();
    }
    void Click(QAbstractButton* button) {
        ASSERT_NE(button, nullptr);
        button->click();
        Turn();
    }

    const fs::path dir =
        fs::temp_directory_path() / ("vp-window-test-" + std::to_string(getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    const Options options = WindowOptions(dir);
    int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    LineOutput out{devNull};
    Printer printer{options, out};
    ControlQueue controls;
    RollFeed feed;
    PrinterWindow window{controls, feed, "test"};
};

struct ControlCase {
    std::string name;
    std::vector<Control> clicks; // the choices clicked (Recover: the cutter's "ok")
    std::string before;          // then sent (hex)
    std::vector<Control> then{}; // then clicked
    bool recoverButton = false;  // then the Recover button
    std::string query;           // hex
    std::string answer;          // hex
    friend void PrintTo(const ControlCase& c, std::ostream* os) { *os << c.name; }
};

class WindowControlTest : public PrinterWindowTest,
                          public testing::WithParamInterface<ControlCase> {};

// A click changes what the printer answers at once, through the same path as a typed line.
TEST_P(WindowControlTest, AClickChangesTheAnswer) {
    const ControlCase& c = GetParam();
    for (Control control : c.clicks) {
        Click(window.Choice(control));
    }
    printer.Receive(Hex(c.before));
    Turn();
    printer.TakeAnswers();
    for (Control control : c.then) {
        Click(window.Choice(control));
    }
    if (c.recoverButton) {
        ASSERT_TRUE(window.RecoverButton()->isEnabled());
        Click(window.RecoverButton());
    }
    EXPECT_EQ(Ask(c.query), c.answer);
}

const std::string kCut = "1D 56 00";

INSTANTIATE_TEST_SUITE_P(
    Choices, WindowControlTest,
    testing::Values(
        ControlCase{"PaperOut", {Control::PaperOut}, "", {}, false, "10 04 04 10 04 01", "7E 1A"},
        ControlCase{"PaperLow", {Control::PaperLow}, "", {}, false, "10 04 04 1D 72 01", "1E 03"},
        ControlCase{
            "PaperOkAgain", {Control::PaperOut, Control::PaperOk}, "", {}, false, "10 04 04", "12"},
        ControlCase{"CoverOpen", {Control::CoverOpen}, "", {}, false, "10 04 02 10 04 01", "16 1A"},
        ControlCase{"CoverClosedAgain",
                    {Control::CoverOpen, Control::CoverClosed},
                    "",
                    {},
                    false,
                    "10 04 02",
                    "12"},
        ControlCase{
            "DrawerOpen", {Control::DrawerOpen}, "", {}, false, "10 04 01 1D 72 02", "16 01"},
        ControlCase{"DrawerClosedAgain",
                    {Control::DrawerOpen, Control::DrawerClosed},
                    "",
                    {},
                    false,
                    "10 04 01",
                    "12"},
        // A jam shows once a cut fails.
        ControlCase{"CutterJammed", {Control::CutterJam}, "", {}, false, "10 04 03", "12"},
        ControlCase{
            "CutWhileJammed", {Control::CutterJam}, kCut, {}, false, "10 04 03 10 04 01", "1A 3A"},
        ControlCase{"CutterOkRecovers",
                    {Control::CutterJam},
                    kCut,
                    {Control::Recover},
                    false,
                    "10 04 03 10 04 01",
                    "12 12"},
        ControlCase{"RecoverButton", {Control::CutterJam}, kCut, {}, true, "10 04 03", "12"}),
    [](const auto& info) { return info.param.name; });

// Changes made by a typed line or by the printer's own commands show in the controls.
TEST_F(PrinterWindowTest, TheControlsShowChangesMadeElsewhere) {
    EXPECT_TRUE(window.Choice(Control::PaperOk)->isChecked());
    EXPECT_EQ(window.StateText(), "online");
    printer.ControlLine("paper out");
    Turn();
    EXPECT_TRUE(window.Choice(Control::PaperOut)->isChecked());
    EXPECT_EQ(window.StateText(), "offline: paper out");
    printer.ControlLine("paper ok");
    Print(Hex("1B 70 00 19 FA")); // a drawer pulse
    EXPECT_TRUE(window.Choice(Control::DrawerOpen)->isChecked());
    EXPECT_EQ(window.DrawerText(), "opened by a pulse; pulses: 1");
    printer.ControlLine("drawer closed");
    Turn();
    EXPECT_TRUE(window.Choice(Control::DrawerClosed)->isChecked());
    EXPECT_EQ(window.DrawerText(), "pulses: 1");
    printer.ControlLine("cutter jam");
    Turn();
    EXPECT_TRUE(window.Choice(Control::CutterJam)->isChecked());
    EXPECT_TRUE(window.RecoverButton()->isEnabled());
    EXPECT_EQ(window.CutterText(), "");
    Print("A\n" + Hex("1D 56 00") + "B\n"); // the cut fails: B waits
    EXPECT_NE(window.CutterText(), "");
    EXPECT_EQ(window.StateText(), "offline: autocutter error\n2 bytes wait to print");
    Print(Hex("10 05 01")); // DLE ENQ 1: the error goes, the jam stays
    EXPECT_EQ(window.CutterText(), "");
    EXPECT_TRUE(window.Choice(Control::CutterJam)->isChecked());
    EXPECT_EQ(window.StateText(), "online");
}

int GapRowsOfDesk(const QImage& roll, int from, int to) {
    int desk = 0;
    for (int y = from; y < to; ++y) {
        desk += roll.pixelColor(RollWidget::kSide + 100, y) != QColor(Qt::white) ? 1 : 0;
    }
    return desk;
}

// The paper in progress shows at once and grows; a cut makes it a receipt of the roll, drawn
// dot for dot as its preview, apart from the next by the gap.
TEST_F(PrinterWindowTest, TheRollGrowsAndCutsSeparateReceipts) {
    RollWidget* roll = window.Roll();
    EXPECT_TRUE(roll->InProgressRect().isEmpty());
    Print("Hello\n");
    const int oneLine = roll->InProgressRect().height();
    EXPECT_GT(oneLine, 0);
    EXPECT_EQ(roll->ReceiptCount(), 0);
    Print("World\n");
    EXPECT_GT(roll->InProgressRect().height(), oneLine);
    Print(Hex("1D 56 01"));
    EXPECT_EQ(roll->ReceiptCount(), 1);
    EXPECT_TRUE(roll->InProgressRect().isEmpty());
    Print("Next\n" + Hex("1D 56 00") + "Third\n");
    ASSERT_EQ(roll->ReceiptCount(), 2);
    EXPECT_FALSE(roll->InProgressRect().isEmpty());

    const QRect first = roll->ReceiptRect(0);
    const QRect second = roll->ReceiptRect(1);
    const QRect third = roll->InProgressRect();
    EXPECT_EQ(second.top() - first.bottom() - 1, RollWidget::kGap);
    EXPECT_EQ(third.top() - second.bottom() - 1, RollWidget::kGap);
    const QImage drawn = roll->grab().toImage();
    EXPECT_EQ(GapRowsOfDesk(drawn, first.bottom() + 1, second.top()), RollWidget::kGap)
        << "the cut does not separate the receipts";
    for (int i = 0; i < 2; ++i) {
        const QString png = QString::fromStdString(
            (fs::path(options.png) / ("job-00" + std::to_string(i + 1) + ".png")).string());
        const QImage preview = QImage(png).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(preview.isNull()) << png.toStdString();
        EXPECT_EQ(drawn.copy(roll->ReceiptRect(i)).convertToFormat(QImage::Format_RGB32), preview)
            << "receipt " << i << " is not drawn as its preview";
    }
}

// The roll follows the newest receipt, unless the user has scrolled up to read an older one.
TEST_F(PrinterWindowTest, FollowsTheNewestUnlessScrolledUp) {
    QScrollBar* bar = window.RollArea()->verticalScrollBar();
    const Bytes receipt = Bytes(20 * 2, 'x') + "\n\n\n\n\n\n\n\n\n\n" + Hex("1D 56 00");
    for (int i = 0; i < 4; ++i) {
        Print(receipt);
    }
    ASSERT_GT(bar->maximum(), 0) << "the roll fits the window: nothing to scroll";
    EXPECT_EQ(bar->value(), bar->maximum());
    bar->setValue(0); // the user scrolls up
    const int before = bar->maximum();
    Print(receipt);
    EXPECT_GT(bar->maximum(), before);
    EXPECT_EQ(bar->value(), 0) << "the view jumped away from what the user reads";
    bar->setValue(bar->maximum()); // and back down
    Print(receipt);
    EXPECT_EQ(bar->value(), bar->maximum());
    Print("in progress\n");
    EXPECT_EQ(bar->value(), bar->maximum());
}

// The feed keeps the newest receipts when the window falls far behind, and only the latest of
// the rest.
TEST(RollFeedTest, KeepsTheNewestWhenTheWindowFallsBehind) {
    RollFeed feed;
    int wakes = 0;
    feed.SetWake([&wakes] { ++wakes; });
    const QImage tall(640, 90000, QImage::Format_Mono);
    for (int i = 0; i < 4; ++i) {
        feed.Finished(tall);
    }
    feed.InProgress(QImage(640, 10, QImage::Format_Mono));
    feed.Noted("first");
    feed.Noted("second");
    EXPECT_EQ(wakes, 1) << "woken again while news were waiting";
    RollFeed::News news = feed.Take();
    EXPECT_EQ(news.finished.size(), 2u);
    EXPECT_EQ(news.dropped, 2);
    ASSERT_TRUE(news.inProgress);
    EXPECT_EQ(news.inProgress->height(), 10);
    EXPECT_EQ(news.note, "second");
    feed.Finished(QImage(640, 5, QImage::Format_Mono));
    EXPECT_EQ(wakes, 2);
    news = feed.Take();
    EXPECT_EQ(news.dropped, 0);
    ASSERT_TRUE(news.inProgress);
    EXPECT_TRUE(news.inProgress->isNull()) << "the paper is blank after a cut";
}

} // namespace
