// SPDX-License-Identifier: MIT
// Page mode: what is drawn on the page reaches the paper only when the page is printed, turned
// as ESC T says, inside the area ESC W sets, at the heights GS $ and GS \ set.
#include "tests/support/fake_operator.h"
#include "tests/tools/graphics_test_support.h"

#include <gtest/gtest.h>

namespace {

constexpr int kLeft = ReceiptRenderer::kMargin;

// A solid block 16 dots wide and 8 high.
const Bytes kBlock = B({0x1D, 'v', '0', 0, 2, 0, 8, 0}) + Bytes(16, '\xFF');
const Bytes kPageMode = B({0x1B, 'L'});
Bytes Area(int x, int y, int width, int height) {
    return B({0x1B, 'W', x & 0xFF, x >> 8, y & 0xFF, y >> 8, width & 0xFF, width >> 8,
              height & 0xFF, height >> 8});
}
Bytes Vertical(int y) {
    return B({0x1D, '$', y & 0xFF, y >> 8});
}
const Bytes kPrintAndLeave = B({0x0C});
const Bytes kPrintPage = B({0x1B, 0x0C});

struct DirectionCase {
    int direction;
    InkBox expected;
};

class PageDirectionTest : public testing::TestWithParam<DirectionCase> {};

// The block at 10 dots down the page of a 200 x 100 area, as each ESC T turns it.
TEST_P(PageDirectionTest, ThePageIsTurnedAsEscTSays) {
    const Bytes stream = kPageMode + Area(0, 0, 200, 100) + B({0x1B, 'T', GetParam().direction}) +
                         Vertical(10) + kBlock + kPrintAndLeave;
    const InkBox box = InkBounds(RenderOne(stream));
    const InkBox& e = GetParam().expected;
    EXPECT_EQ(box.left, kLeft + e.left);
    EXPECT_EQ(box.top, e.top);
    EXPECT_EQ(box.Width(), e.Width());
    EXPECT_EQ(box.Height(), e.Height());
}

INSTANTIATE_TEST_SUITE_P(Directions, PageDirectionTest,
                         testing::Values(DirectionCase{0, {0, 10, 15, 17}},    // left to right
                                         DirectionCase{1, {10, 84, 17, 99}},   // bottom to top
                                         DirectionCase{2, {184, 82, 199, 89}}, // right to left
                                         DirectionCase{3, {182, 0, 189, 15}}), // top to bottom
                         [](const auto& info) {
                             return "Direction" + std::to_string(info.param.direction);
                         });

struct PageCase {
    std::string name;
    Bytes stream;
    std::vector<int> blockTops; // where 16 x 8 blocks stand, at the area's left
    int left = kLeft;
    size_t receipts = 1;
    friend void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }
};

class PageModeTest : public testing::TestWithParam<PageCase> {};

TEST_P(PageModeTest, OnlyPrintedPagesReachThePaper) {
    const PageCase& c = GetParam();
    const std::vector<Receipt> receipts = RenderAll(c.stream);
    ASSERT_EQ(receipts.size(), c.receipts);
    const QImage& image = receipts[0].image;
    int dots = 0;
    for (const int top : c.blockTops) {
        EXPECT_EQ(Art(image, c.left, top, 16, 8), std::vector<std::string>(8, std::string(16, '#')))
            << "block at " << top;
        dots += 16 * 8;
    }
    EXPECT_EQ(InkCount(image), dots);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PageModeTest,
    testing::Values(
        PageCase{"AreaOffset",
                 kPageMode + Area(100, 20, 200, 100) + kBlock + kPrintAndLeave,
                 {20},
                 kLeft + 100},
        PageCase{"CancelClearsThePage",
                 kPageMode + Area(0, 0, 200, 100) + kBlock + B({0x18}) + Vertical(50) + kBlock +
                     kPrintAndLeave,
                 {50}},
        PageCase{"RelativeVertical",
                 kPageMode + Area(0, 0, 200, 100) + Vertical(50) + B({0x1D, '\\', 0xEC, 0xFF}) +
                     kBlock + kPrintAndLeave,
                 {30}},
        PageCase{"StandardModeDropsThePage",
                 kPageMode + Area(0, 0, 200, 100) + Vertical(40) + kBlock + B({0x1B, 'S'}) + kBlock,
                 {0}},
        PageCase{"EscFfPrintsAndStaysInPageMode",
                 kPageMode + Area(0, 0, 200, 100) + Vertical(10) + kBlock + kPrintPage +
                     Vertical(10) + kBlock + kPrintAndLeave,
                 {10, 110}},
        PageCase{"WithoutAreaThePageIsAsLongAsItsContents",
                 kPageMode + Vertical(40) + kBlock + kPrintAndLeave + kBlock,
                 {40, 48}},
        PageCase{"CutsWaitForStandardMode",
                 kPageMode + Area(0, 0, 200, 100) + kBlock + B({0x1D, 'V', 0}) + kPrintAndLeave,
                 {0}},
        PageCase{"APageNeverPrintedIsNotOnThePaper", kBlock + kPageMode + kBlock, {0}}),
    [](const auto& info) { return info.param.name; });

// GS ( A: a self-test page of text lines; mode 3 adds the rolling pattern.
TEST(SelfTestTest, GsParenAPrintsASettingsPage) {
    const auto lines = [](int mode) {
        int bands = 0;
        const QImage image = RenderOne(GsParen('A', B({0, mode})));
        bool inBand = false;
        for (int y = 0; y < image.height(); ++y) {
            bool ink = false;
            for (int x = 0; x < image.width() && !ink; ++x) {
                ink = InkAt(image, x, y);
            }
            bands += ink && !inBand;
            inBand = ink;
        }
        return bands;
    };
    const int settings = lines(2);
    EXPECT_GE(settings, 12);
    EXPECT_EQ(lines(3), settings + 8);
}

} // namespace
