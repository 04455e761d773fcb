// SPDX-License-Identifier: MIT
// Text styles as the printer draws them: fonts, sizes, spacing, emphasis, double strike,
// underline, reverse, upside down and rotation, each checked on the dots it changes.
#include "tests/support/fake_operator.h"
#include "tests/tools/receipt_raster.h"

#include <gtest/gtest.h>

namespace {

struct SizeCase {
    std::string name;
    std::string hex; // the commands before two full-cell blocks
    int width, height;
    friend void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }
};

class CellSizeTest : public testing::TestWithParam<SizeCase> {};

// Two blocks that fill their cells: the ink is exactly two cells of the font and size.
TEST_P(CellSizeTest, TwoBlocksFillTwoCells) {
    const QImage image = DrawStream(Hex(GetParam().hex) + kBlock + kBlock + "\n");
    const InkBox box = InkIn(image);
    EXPECT_EQ(box.left, kLeft);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.Width(), 2 * GetParam().width);
    EXPECT_EQ(box.Height(), GetParam().height);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, CellSizeTest,
    testing::Values(SizeCase{"FontA", "", 12, 24}, SizeCase{"PrintModeFontB", "1B 21 01", 9, 17},
                    SizeCase{"PrintModeDoubleHeight", "1B 21 10", 12, 48},
                    SizeCase{"PrintModeDoubleWidth", "1B 21 20", 24, 24},
                    SizeCase{"PrintModeFontBDoubled", "1B 21 31", 18, 34},
                    SizeCase{"FontB", "1B 4D 01", 9, 17}, SizeCase{"FontBAscii", "1B 4D 31", 9, 17},
                    SizeCase{"FontAAgain", "1B 4D 01 1B 4D 00", 12, 24},
                    SizeCase{"Size2x1", "1D 21 10", 24, 24},
                    SizeCase{"Size1x2", "1D 21 01", 12, 48},
                    SizeCase{"Size3x5", "1D 21 24", 36, 120},
                    SizeCase{"Size8x8", "1D 21 77", 96, 192},
                    SizeCase{"Size8x8FontB", "1B 4D 01 1D 21 77", 72, 136},
                    SizeCase{"SizeBackToNormal", "1D 21 77 1D 21 00", 12, 24},
                    // A quarter turn: the cell lies on its side
                    SizeCase{"Rotated", "1B 56 01", 24, 12},
                    SizeCase{"RotatedDoubleWidth", "1B 56 31 1D 21 10", 24, 24}),
    [](const auto& info) { return info.param.name; });

// ESC SP: blank dots after each character, doubled with the width.
TEST(TextStyleTest, RightSpacingLeavesAGapThatGrowsWithTheWidth) {
    using Runs = std::vector<std::pair<int, int>>;
    EXPECT_EQ(InkRuns(DrawStream(Hex("1B 20 06") + kBlock + kBlock + "\n"), 5),
              (Runs{{32, 43}, {50, 61}}));
    EXPECT_EQ(InkRuns(DrawStream(Hex("1B 20 06 1D 21 10") + kBlock + kBlock + "\n"), 5),
              (Runs{{32, 55}, {68, 91}}));
    EXPECT_EQ(InkRuns(DrawStream(Hex("1B 20 06 1B 40") + kBlock + kBlock + "\n"), 5),
              (Runs{{32, 55}}))
        << "ESC @ sets the spacing back";
}

struct InkCase {
    std::string name;
    std::string hex;
    int percent; // at least this much of plain text's ink
    friend void PrintTo(const InkCase& c, std::ostream* os) { *os << c.name; }
};

class HeavierTest : public testing::TestWithParam<InkCase> {};

// Emphasis and double strike ink more of the same cells than plain text.
TEST_P(HeavierTest, StrokesAreHeavier) {
    const QImage plain = DrawStream("HHHH\n");
    const QImage heavy = DrawStream(Hex(GetParam().hex) + "HHHH\n");
    EXPECT_GT(InkCount(heavy, 0, 0, 640, 25) * 100,
              InkCount(plain, 0, 0, 640, 25) * GetParam().percent);
    EXPECT_EQ(InkIn(heavy).left, InkIn(plain).left);
    EXPECT_LT(InkIn(heavy).right, kLeft + 48);
}

INSTANTIATE_TEST_SUITE_P(Styles, HeavierTest,
                         testing::Values(InkCase{"Emphasis", "1B 45 01", 120},
                                         InkCase{"PrintModeEmphasis", "1B 21 08", 120},
                                         InkCase{"DoubleStrike", "1B 47 01", 104}),
                         [](const auto& info) { return info.param.name; });

TEST(TextStyleTest, DoubleStrikeStrikesASecondTimeADotLower) {
    const InkBox plain = InkIn(DrawStream("HHHH\n"));
    const InkBox twice = InkIn(DrawStream(Hex("1B 47 01") + "HHHH\n"));
    EXPECT_EQ(twice.bottom, plain.bottom + 1);
    EXPECT_EQ(twice.top, plain.top);
    const InkBox off = InkIn(DrawStream(Hex("1B 47 01 1B 47 00") + "HHHH\n"));
    EXPECT_EQ(off.bottom, plain.bottom);
}

struct UnderlineCase {
    std::string name;
    std::string hex;
    int rows; // full rows at the cell's bottom
    friend void PrintTo(const UnderlineCase& c, std::ostream* os) { *os << c.name; }
};

class UnderlineTest : public testing::TestWithParam<UnderlineCase> {};

// The underline runs under every cell, the blank one too, in 1 or 2 rows at the cell's foot.
TEST_P(UnderlineTest, RowsUnderTheWholeText) {
    const QImage image = DrawStream(Hex(GetParam().hex) + "HH HH\n");
    const auto full = [&](int y) { return InkCount(image, kLeft, y, kLeft + 60, y + 1) == 60; };
    const int rows = GetParam().rows;
    for (int y = 0; y < 24; ++y) {
        EXPECT_EQ(full(y), y >= 24 - rows) << "row " << y;
    }
    EXPECT_FALSE(Ink(image, kLeft + 60, 23)) << "nothing after the text";
}

INSTANTIATE_TEST_SUITE_P(Underlines, UnderlineTest,
                         testing::Values(UnderlineCase{"Off", "", 0},
                                         UnderlineCase{"OneDot", "1B 2D 01", 1},
                                         UnderlineCase{"TwoDots", "1B 2D 02", 2},
                                         UnderlineCase{"TwoDotsAscii", "1B 2D 32", 2},
                                         UnderlineCase{"PrintMode", "1B 21 80", 1},
                                         UnderlineCase{"TurnedOff", "1B 2D 02 1B 2D 00", 0}),
                         [](const auto& info) { return info.param.name; });

// White on black: the cells are mostly ink, with the letters left white inside them.
TEST(TextStyleTest, ReverseIsWhiteOnBlack) {
    const QImage image = DrawStream(Hex("1D 42 01") + "HH" + Hex("1D 42 00") + "HH\n");
    const int reversed = InkCount(image, kLeft, 0, kLeft + 24, 24);
    const int plain = InkCount(image, kLeft + 24, 0, kLeft + 48, 24);
    EXPECT_GT(reversed, 24 * 24 * 6 / 10);
    EXPECT_LT(reversed, 24 * 24 - plain / 2) << "the letters are white within the black";
    EXPECT_LT(plain, 24 * 24 * 4 / 10);
    EXPECT_EQ(reversed + plain, 24 * 24) << "the same letters, once black, once white";
}

// 'L' has its foot at the bottom; upside down, the line is turned half round in the print
// area: the foot is on top and the text, justified left, ends up at the right.
TEST(TextStyleTest, UpsideDownTurnsTheLineHalfRound) {
    const QImage plain = DrawStream("L\n");
    const QImage turned = DrawStream(Hex("1B 7B 01") + "L\n");
    const InkBox p = InkIn(plain), t = InkIn(turned);
    ASSERT_FALSE(p.Empty());
    ASSERT_FALSE(t.Empty());
    EXPECT_LT(p.right, kLeft + 12);
    EXPECT_GE(t.left, kLeft + 576 - 12);
    const auto width = [](const QImage& image, int y) {
        const auto runs = InkRuns(image, y);
        return runs.empty() ? 0 : runs.back().second - runs.front().first + 1;
    };
    EXPECT_GT(width(plain, p.bottom), width(plain, p.top));
    EXPECT_GT(width(turned, t.top), width(turned, t.bottom));
    // Taken at the line's start: a change in the middle of a line counts from the next.
    const QImage later = DrawStream("L" + Hex("1B 7B 01") + "L\nL\n");
    EXPECT_LT(InkIn(later, 0, 0, 640, 24).right, kLeft + 24);
    EXPECT_GE(InkIn(later, 0, 24, 640, 60).left, kLeft + 576 - 12);
}

// A hyphen lies flat; turned a quarter clockwise it stands upright.
TEST(TextStyleTest, RotationTurnsEachCharacterAQuarter) {
    const InkBox flat = InkIn(DrawStream("-\n"));
    const InkBox upright = InkIn(DrawStream(Hex("1B 56 01") + "-\n"));
    EXPECT_GT(flat.Width(), flat.Height());
    EXPECT_GT(upright.Height(), upright.Width());
    const InkBox off = InkIn(DrawStream(Hex("1B 56 01 1B 56 00") + "-\n"));
    EXPECT_GT(off.Width(), off.Height());
}

} // namespace
