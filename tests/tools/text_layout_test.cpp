// SPDX-License-Identifier: MIT
// Where text goes: justification, margins, print area, positions, tabs, line spacing, feeds
// and motion units, measured on full-cell blocks (12 x 24 dots in font A).
#include "tests/support/fake_operator.h"
#include "tests/tools/receipt_raster.h"

#include <gtest/gtest.h>

namespace {

struct PlaceCase {
    std::string name;
    Bytes stream;
    int x, y; // where the last block's cell starts
    friend void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }
};

Bytes B(int n = 1) {
    return Bytes(static_cast<size_t>(n), kBlock);
}

class PlacementTest : public testing::TestWithParam<PlaceCase> {};

// The last block of the stream (the lowest, then rightmost ink) is where the case says.
TEST_P(PlacementTest, TheBlockLandsWhereThePrinterPutsIt) {
    const QImage image = DrawStream(GetParam().stream);
    const InkBox all = InkIn(image);
    ASSERT_FALSE(all.Empty());
    const InkBox last = InkIn(image, 0, all.bottom - 11, 640, all.bottom + 1);
    EXPECT_EQ(last.right - 11, GetParam().x) << "across";
    EXPECT_EQ(all.bottom - 23, GetParam().y) << "down";
}

INSTANTIATE_TEST_SUITE_P(
    Layout, PlacementTest,
    testing::Values(
        // ESC a: the line is placed in the print area as a whole
        PlaceCase{"Left", Hex("1B 61 00") + B(4) + "\n", kLeft + 36, 0},
        PlaceCase{"Centred", Hex("1B 61 01") + B(4) + "\n", kLeft + 264 + 36, 0},
        PlaceCase{"CentredAscii", Hex("1B 61 31") + B(4) + "\n", kLeft + 264 + 36, 0},
        PlaceCase{"Right", Hex("1B 61 02") + B(4) + "\n", kLeft + 576 - 12, 0},
        PlaceCase{"JustifyCountsFromTheNextLine", B() + Hex("1B 61 02") + B() + "\n" + B() + "\n",
                  kLeft + 576 - 12, 30},
        // GS L and GS W: the print area
        PlaceCase{"LeftMargin", Hex("1D 4C 64 00") + B() + "\n", kLeft + 100, 0},
        PlaceCase{"MarginAndCentre", Hex("1D 4C 64 00 1D 57 78 00 1B 61 01") + B(2) + "\n",
                  kLeft + 100 + 48 + 12, 0},
        PlaceCase{"AreaWraps", Hex("1D 4C 64 00 1D 57 78 00") + B(11) + "\n", kLeft + 100, 30},
        PlaceCase{"AreaClippedToThePaper", Hex("1D 4C F4 01 1D 57 40 02") + B(7) + "\n",
                  kLeft + 500, 30},
        // ESC $ and ESC \: from the line's start, and from where the print is
        PlaceCase{"AbsolutePosition", B() + Hex("1B 24 C8 00") + B() + "\n", kLeft + 200, 0},
        PlaceCase{"AbsoluteOutsideIgnored", B() + Hex("1B 24 58 02") + B() + "\n", kLeft + 12, 0},
        PlaceCase{"RelativeRight", B() + Hex("1B 5C 32 00") + B() + "\n", kLeft + 62, 0},
        PlaceCase{"RelativeLeft", B() + Hex("1B 5C FA FF") + B() + "\n", kLeft + 6, 0},
        PlaceCase{"RelativeBeforeTheStartIgnored", B() + Hex("1B 5C 00 FF") + B() + "\n",
                  kLeft + 12, 0},
        // HT: stops in characters of the style in force
        PlaceCase{"DefaultTabs", B() + "\t" + B() + "\n", kLeft + 96, 0},
        PlaceCase{"SetTabs", Hex("1B 44 05 0A 00") + B() + "\t\t" + B() + "\n", kLeft + 120, 0},
        PlaceCase{"TabsInDoubleWidth",
                  Hex("1B 44 02 00 1B 21 20") + "\t" + Hex("1B 21 00") + B() + "\n", kLeft + 48, 0},
        PlaceCase{"NoStopAhead", Hex("1B 44 01 00") + B(2) + "\t" + B() + "\n", kLeft + 24, 0},
        PlaceCase{"TabsCleared", Hex("1B 44 00") + "\t" + B() + "\n", kLeft, 0},
        // Line spacing and feeds: a line feeds its spacing, or its height if that is more
        PlaceCase{"DefaultSpacing", B() + "\n" + B() + "\n", kLeft, 30},
        PlaceCase{"LineSpacing", Hex("1B 33 3C") + B() + "\n" + B() + "\n", kLeft, 60},
        PlaceCase{"SpacingBelowHeight", Hex("1B 33 00") + B() + "\n" + B() + "\n", kLeft, 24},
        PlaceCase{"DefaultAgain", Hex("1B 33 3C 1B 32") + B() + "\n" + B() + "\n", kLeft, 30},
        PlaceCase{"TallLine", Hex("1B 33 0A 1D 21 01") + B() + "\n" + Hex("1D 21 00") + B() + "\n",
                  kLeft, 48},
        PlaceCase{"FeedDots", B() + Hex("1B 4A 64") + B() + "\n", kLeft, 100},
        PlaceCase{"FeedDotsEmpty", Hex("1B 4A 64") + B() + "\n", kLeft, 100},
        PlaceCase{"FeedLines", B() + Hex("1B 64 03") + B() + "\n", kLeft, 90},
        PlaceCase{"FeedBack", Hex("1B 33 3C") + B() + "\n\n" + Hex("1B 65 01") + B() + "\n", kLeft,
                  60},
        PlaceCase{"FeedBackDots", B() + "\n\n" + Hex("1B 4B 1E") + B() + "\n", kLeft, 30},
        // GS P: units of 1/x and 1/y inch instead of dots
        PlaceCase{"MotionUnitsDown", Hex("1D 50 00 65") + B() + Hex("1B 4A 32") + B() + "\n", kLeft,
                  100},
        PlaceCase{"MotionUnitsAcross", Hex("1D 50 65 00 1B 24 32 00") + B() + "\n", kLeft + 100, 0},
        // ESC @: modes, margins and the line waiting to print all start afresh
        PlaceCase{"InitialiseResets",
                  Hex("1D 4C 64 00 1B 61 02 1B 33 64") + B() + Hex("1B 40") + B() + "\n" + B() +
                      "\n",
                  kLeft, 30}),
    [](const auto& info) { return info.param.name; });

// An 80 mm line holds 48 characters of font A, a 58 mm line 32; the next one wraps.
TEST(TextLayoutTest, PaperWidthsHoldTheirCharactersALine) {
    for (const PaperSize& paper : kPaperSizes) {
        const int margin = (paper.paperDots - paper.printDots) / 2;
        const int columns = paper.printDots / 12;
        const QImage image = DrawStream(B(columns + 1) + "\n", paper);
        EXPECT_EQ(image.width(), paper.paperDots);
        const InkBox first = InkIn(image, 0, 0, paper.paperDots, 24);
        EXPECT_EQ(first.left, margin) << paper.millimetres;
        EXPECT_EQ(first.Width(), paper.printDots) << paper.millimetres;
        const InkBox second = InkIn(image, 0, 24, paper.paperDots, image.height());
        EXPECT_EQ(second.left, margin);
        EXPECT_EQ(second.Width(), 12) << "one character wraps";
        EXPECT_EQ(second.top, 30);
    }
}

// ESC @ drops the line waiting in the buffer, as a printer does.
TEST(TextLayoutTest, InitialiseDropsTheLineInTheBuffer) {
    const QImage image = DrawStream("HELLO" + Hex("1B 40") + B() + "\n");
    EXPECT_EQ(InkIn(image).Width(), 12);
}

} // namespace
