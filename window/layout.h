// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

#include <span>

// The window's geometry at a window font whose character cell is 20 pixels high; at any other
// height every position, size and font height is scaled by (measured height / 20).
inline constexpr int kDesignCellHeight = 20;
inline constexpr QSize kClientArea{653, 286};

enum class Face { Arial, MsSansSerif };

struct FontSpec {
    Face face;
    int pixels; // character height, without internal leading
    bool bold = false;
};

inline constexpr FontSpec kWindowFont{Face::MsSansSerif, 16};

struct ControlPlace {
    const char* name; // the control's object name
    QRect rect;       // left, top, width, height
    FontSpec font;
};

inline constexpr FontSpec kArialBig{Face::Arial, 19};
inline constexpr FontSpec kArialBold{Face::Arial, 16, true};

inline constexpr ControlPlace kLayout[] = {
    {"Label1", {29, 8, 157, 22}, kArialBig},
    {"Label4", {205, 8, 140, 22}, kArialBig},
    {"dk", {26, 36, 159, 30}, kArialBig},
    {"sd", {207, 36, 146, 30}, kArialBig},
    {"find", {360, 36, 80, 30}, kArialBig}, // the speed search, beside the baud box
    {"szt", {16, 79, 153, 40}, kArialBold},
    {"ph", {160, 79, 153, 41}, kArialBold},
    {"st", {312, 79, 97, 41}, kArialBold},
    {"cs", {408, 85, 49, 27}, kArialBold},
    {"Label5", {464, 80, 178, 16}, {Face::MsSansSerif, 13}},
    {"ad", {464, 96, 169, 17}, kWindowFont},
    {"szt0", {16, 128, 161, 25}, kArialBold},
    {"pt", {160, 120, 153, 41}, kArialBold},
    {"st0", {312, 120, 97, 41}, kArialBold},
    {"cst", {408, 126, 49, 27}, kArialBold},
    {"ask", {472, 120, 135, 41}, kArialBold}, // the printer's status
    {"Button1", {16, 216, 135, 45}, kArialBig},
    {"Open", {168, 216, 135, 45}, kArialBig},
    {"cut", {320, 216, 135, 45}, kArialBig},
    {"QButton", {472, 216, 135, 45}, kArialBig},
    {"status", {16, 264, 621, 20}, {Face::MsSansSerif, 13}}, // what the last action did
};

// The Cancel button of a send under way: shown only beside its progress, over the right-hand
// end of the status line, so that no other control moves or changes size.
inline constexpr ControlPlace kCancelPlace{"cancel", {557, 264, 80, 20}, {Face::MsSansSerif, 13}};

// A font of the face at `pixels` high. "Arial" is served by Liberation Sans (same metrics);
// "MS Sans Serif" by the nearest sans the system has. A non-empty `family` replaces both (the
// desktop's own sans).
QFont MakeFont(const FontSpec& wanted, double scale, const QString& family = {});

// While it lives, the application's default font is `font`. An edit box lays out its text once
// with the default font before it takes its own: with the window's font as the default, that
// font is the one already loaded, where the desktop's default would be loaded (with a search for
// its stand-ins) only to be dropped. The default font before is put back when it goes away.
class DefaultFontWhileBuilding {
public:
    explicit DefaultFontWhileBuilding(const QFont& font);
    ~DefaultFontWhileBuilding();
    DefaultFontWhileBuilding(const DefaultFontWhileBuilding&) = delete;
    DefaultFontWhileBuilding& operator=(const DefaultFontWhileBuilding&) = delete;

private:
    QFont saved_;
};

// The width a control's caption may use: its rectangle, less what a sibling placed over its
// right-hand part covers, within its window.
int VisibleWidth(const QWidget& control);
// Shrinks the font of every caption (labels, buttons, check boxes) that would not fit its
// visible width or its height at the window's scale and font, until it fits.
void FitCaptions(QWidget& window);

// The measured cell height of the unscaled window font over the design height.
double MeasuredLayoutScale();

QRect Scaled(const QRect& rect, double scale);
QSize Scaled(const QSize& size, double scale);
