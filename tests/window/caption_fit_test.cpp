// SPDX-License-Identifier: MIT
// Every caption fits what can be seen of its control, at every layout scale a desktop gives and
// with each common desktop sans font: nothing clipped at an edge or hidden under a neighbour.
#include "ports/device_map.h"
#include "window/layout.h"
#include "window/main_window.h"
#include "window/message_boxes.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionButton>
#include <gtest/gtest.h>

namespace {

// Swallows every notice, error and answer, so the window can be built without showing a dialog.
struct NoBoxes : MessageBoxes {
    void ShowNotice(const std::string&, const std::string&) override {}
    void ShowError(const std::string&, const std::string&) override {}
    void ShowAnswer(const std::string&, const std::string&) override {}
};

struct FitCase {
    double scale;
    QString family; // empty: the window's own choice (Liberation Sans for Arial)
};

// Names a case in test output; for example, scale 1.25 with Noto Sans prints "scale 1.25, Noto
// Sans", and an empty family prints "default".
void PrintTo(const FitCase& c, std::ostream* out) {
    *out << "scale " << c.scale << ", " << (c.family.isEmpty() ? "default" : qPrintable(c.family));
}

// Where the style draws a caption inside its control, and how wide the caption is.
struct CaptionSpace {
    QRect contents; // in the control's coordinates
    int textWidth;
};

// For a button or check box, the style is asked where it draws the caption, using an option filled
// from that button and its text; anything else is read as a label, with its contents rectangle as
// the space.
CaptionSpace SpaceOf(const QWidget& control) {
    const QFontMetrics metrics(control.font());
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const auto element = qobject_cast<const QCheckBox*>(button) != nullptr
                                 ? QStyle::SE_CheckBoxContents
                                 : QStyle::SE_PushButtonContents;
        const QRect contents = control.style()->subElementRect(element, &option, button);
        // The mnemonic marker '&' is not drawn, so it is removed before the caption's width is
        // measured.
        return {contents, metrics.horizontalAdvance(QString(button->text()).remove('&'))};
    }
    // Only reached for labels, because the test calls this only on controls that are a button or a
    // label.
    const auto& label = static_cast<const QLabel&>(control);
    return {label.contentsRect(), metrics.horizontalAdvance(label.text())};
}

class CaptionFitTest : public testing::TestWithParam<FitCase> {};

TEST_P(CaptionFitTest, EveryCaptionFitsWhatCanBeSeenOfItsControl) {
    // A named family that is not installed skips the case instead of failing it.
    if (!GetParam().family.isEmpty() && !QFontDatabase::hasFamily(GetParam().family)) {
        GTEST_SKIP() << qPrintable(GetParam().family) << " is not installed";
    }
    DeviceMap devices;
    NoBoxes boxes;
    MainWindow window(devices, boxes, GetParam().scale, GetParam().family);
    int measured = 0;
    for (const ControlPlace& place : kLayout) {
        const auto* control = window.findChild<QWidget*>(place.name);
        const bool captioned = qobject_cast<const QAbstractButton*>(control) != nullptr ||
                               qobject_cast<const QLabel*>(control) != nullptr;
        // The status line is left out, because its text is set while an action runs.
        if (!captioned || std::string(place.name) == "status") {
            continue;
        }
        const CaptionSpace space = SpaceOf(*control);
        // QRect::right() is inclusive, hence the +1: contents from 4 to 99 give 100, and if only
        // 90 px of the control can be seen, a caption starting at 4 may be at most 86 px wide.
        const int visibleRight = std::min(space.contents.right() + 1, VisibleWidth(*control));
        EXPECT_LE(space.contents.left() + space.textWidth, visibleRight)
            << place.name << " at font " << control->font().pixelSize() << " px";
        // One line of the control's font must also fit the control's height.
        EXPECT_LE(QFontMetrics(control->font()).height(), control->height()) << place.name;
        ++measured;
    }
    // A control that findChild no longer finds gives null, is skipped, and lowers this count.
    EXPECT_EQ(measured, 16) << "every label, button and check box is measured";
}

// Six scales times five families make 30 cases; the empty family leaves the choice of font to the
// window.
std::vector<FitCase> Cases() {
    std::vector<FitCase> cases;
    for (double scale : {0.75, 0.85, 1.0, 1.25, 1.5, 2.0}) {
        for (const char* family :
             {"", "Liberation Sans", "DejaVu Sans", "Noto Sans", "Cantarell"}) {
            cases.push_back({scale, family});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(ScalesAndFonts, CaptionFitTest, testing::ValuesIn(Cases()),
                         [](const auto& info) {
                             // Builds names such as "Scale125_NotoSans": the scale times 100,
                             // rounded, with spaces removed from the family.
                             QString name =
                                 QString("Scale%1_%2")
                                     .arg(qRound(info.param.scale * 100))
                                     .arg(info.param.family.isEmpty() ? QString("Default")
                                                                      : info.param.family);
                             return name.remove(' ').toStdString();
                         });

} // namespace
