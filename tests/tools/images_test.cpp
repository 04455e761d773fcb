// SPDX-License-Identifier: MIT
// Every image form lands on the paper dot for dot, at the scale its command asks for, at the
// left of the print area (or where justification and the left margin put it).
#include "tests/support/fake_operator.h"
#include "tests/tools/graphics_test_support.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

constexpr int kLeft = ReceiptRenderer::kMargin;

// 16 x 2 dots as GS v 0 rows: F0 0F, AA 55.
const std::vector<std::string> kRasterArt = {"####........####", "#.#.#.#..#.#.#.#"};
const Bytes kRasterDots = B({0xF0, 0x0F, 0xAA, 0x55});
// 3 columns of one byte: 81 7E F0, top dot in the top bit.
const std::vector<std::string> kColumnArt = {"#.#", ".##", ".##", ".##",
                                             ".#.", ".#.", ".#.", "#.."};
const Bytes kColumnDots = B({0x81, 0x7E, 0xF0});
// 2 columns of three bytes: FF 00 81, 00 FF 00.
const std::vector<std::string> kTallArt = [] {
    std::vector<std::string> art(24, "..");
    for (int y = 0; y < 8; ++y) {
        art[y] = "#.";
        art[8 + y] = ".#";
    }
    art[16] = "#.";
    art[23] = "#.";
    return art;
}();
const Bytes kTallDots = B({0xFF, 0x00, 0x81, 0x00, 0xFF, 0x00});
// GS * 1 1: eight columns of one byte, a diagonal.
const std::vector<std::string> kDiagonalArt = {"#.......", ".#......", "..#.....", "...#....",
                                               "....#...", ".....#..", "......#.", ".......#"};
const Bytes kDiagonalDots = B({0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01});

Bytes RasterCommand(int mode) {
    return B({0x1D, 'v', '0', mode, 2, 0, 2, 0}) + kRasterDots;
}

// GS ( L function 112 (raster) or 113 (column) storing a picture in the graphics buffer.
Bytes StoreGraphics(int fn, int scaleX, int scaleY, int width, int height, const Bytes& dots) {
    return GsParen('L', B({0x30, fn, 0x30, scaleX, scaleY, 0x31, width & 0xFF, width >> 8,
                           height & 0xFF, height >> 8}) +
                            dots);
}

const Bytes kPrintBuffer = GsParen('L', B({0x30, 50}));

// Function 67 (NV) or 83 (download): a raster picture under key "A1".
Bytes DefineKeyed(int fn) {
    return GsParen('L', B({0x30, fn, 0x30, 'A', '1', 1, 16, 0, 2, 0, 0x31}) + kRasterDots);
}
Bytes PrintKeyed(int fn, int scaleX, int scaleY) {
    return GsParen('L', B({0x30, fn, 'A', '1', scaleX, scaleY}));
}

struct PictureCase {
    std::string name;
    Bytes stream;
    std::vector<std::string> art;
    int scaleX, scaleY;
    friend void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }
};

class PictureTest : public testing::TestWithParam<PictureCase> {};

TEST_P(PictureTest, PrintsDotForDotAtItsScale) {
    const PictureCase& c = GetParam();
    const QImage image = RenderOne(c.stream);
    const std::vector<std::string> expected = Enlarged(c.art, c.scaleX, c.scaleY);
    const int width = static_cast<int>(expected[0].size());
    const int height = static_cast<int>(expected.size());
    EXPECT_EQ(Art(image, kLeft, 0, width, height), expected);
    int dots = 0;
    for (const std::string& row : expected) {
        dots += static_cast<int>(std::count(row.begin(), row.end(), '#'));
    }
    EXPECT_EQ(InkCount(image), dots) << "ink outside the picture";
}

// GS 8 L: the same functions with a four-byte length.
Bytes EightL(const Bytes& body) {
    const size_t n = body.size();
    return B({0x1D, '8', 'L', int(n & 0xFF), int(n >> 8 & 0xFF), int(n >> 16 & 0xFF), 0}) + body;
}

INSTANTIATE_TEST_SUITE_P(
    Images, PictureTest,
    testing::Values(
        PictureCase{"RasterNormal", RasterCommand(0), kRasterArt, 1, 1},
        PictureCase{"RasterDoubleWidth", RasterCommand(1), kRasterArt, 2, 1},
        PictureCase{"RasterDoubleHeight", RasterCommand(2), kRasterArt, 1, 2},
        PictureCase{"RasterQuadruple", RasterCommand(3), kRasterArt, 2, 2},
        PictureCase{"RasterQuadrupleAscii", RasterCommand('3'), kRasterArt, 2, 2},
        // ESC *: 8-dot images are three dots a dot high, single density two dots a dot wide.
        PictureCase{"Column8Single", B({0x1B, '*', 0, 3, 0}) + kColumnDots, kColumnArt, 2, 3},
        PictureCase{"Column8Double", B({0x1B, '*', 1, 3, 0}) + kColumnDots, kColumnArt, 1, 3},
        PictureCase{"Column24Single", B({0x1B, '*', 32, 2, 0}) + kTallDots, kTallArt, 2, 1},
        PictureCase{"Column24Double", B({0x1B, '*', 33, 2, 0}) + kTallDots, kTallArt, 1, 1},
        PictureCase{"BufferRaster", StoreGraphics(112, 1, 1, 16, 2, kRasterDots) + kPrintBuffer,
                    kRasterArt, 1, 1},
        PictureCase{"BufferRasterScaled",
                    StoreGraphics(112, 2, 2, 16, 2, kRasterDots) + kPrintBuffer, kRasterArt, 2, 2},
        // A second colour's plane joins the first (both print black here).
        PictureCase{"BufferTwoColours",
                    StoreGraphics(112, 1, 1, 16, 2, B({0xF0, 0x00, 0xAA, 0x00})) +
                        GsParen('L', B({0x30, 112, 0x30, 1, 1, 0x32, 16, 0, 2, 0, 0x00, 0x0F, 0x00,
                                        0x55})) +
                        kPrintBuffer,
                    kRasterArt, 1, 1},
        PictureCase{"BufferColumn", StoreGraphics(113, 1, 1, 3, 8, kColumnDots) + kPrintBuffer,
                    kColumnArt, 1, 1},
        PictureCase{"BufferThroughGs8L",
                    EightL(B({0x30, 112, 0x30, 1, 2, 0x31, 16, 0, 2, 0}) + kRasterDots) +
                        EightL(B({0x30, 2})),
                    kRasterArt, 1, 2},
        PictureCase{"DownloadedImage", B({0x1D, '*', 1, 1}) + kDiagonalDots + B({0x1D, '/', 0}),
                    kDiagonalArt, 1, 1},
        PictureCase{"DownloadedImageQuadruple",
                    B({0x1D, '*', 1, 1}) + kDiagonalDots + B({0x1D, '/', 3}), kDiagonalArt, 2, 2},
        PictureCase{"NvGraphics", DefineKeyed(67) + PrintKeyed(69, 1, 1), kRasterArt, 1, 1},
        // NV graphics stay through ESC @.
        PictureCase{"NvGraphicsAfterReset", DefineKeyed(67) + B({0x1B, '@'}) + PrintKeyed(69, 2, 1),
                    kRasterArt, 2, 1},
        PictureCase{"DownloadGraphics", DefineKeyed(83) + PrintKeyed(85, 1, 2), kRasterArt, 1, 2}),
    [](const auto& info) { return info.param.name; });

struct ImagePlaceCase {
    std::string name;
    Bytes before;
    int left; // the picture's first dot
    friend void PrintTo(const ImagePlaceCase& c, std::ostream* os) { *os << c.name; }
};

class ImagePlacementTest : public testing::TestWithParam<ImagePlaceCase> {};

// A picture 16 dots wide goes where justification and the left margin put it.
TEST_P(ImagePlacementTest, PicturesFollowJustificationAndMargin) {
    const QImage image = RenderOne(GetParam().before + RasterCommand(0));
    EXPECT_EQ(InkBounds(image).left, GetParam().left);
    EXPECT_EQ(InkBounds(image).Width(), 16);
}

INSTANTIATE_TEST_SUITE_P(
    Placement, ImagePlacementTest,
    testing::Values(ImagePlaceCase{"Left", {}, kLeft},
                    ImagePlaceCase{"Centred", B({0x1B, 'a', 1}), 32 + 280},
                    ImagePlaceCase{"Right", B({0x1B, 'a', 2}), 32 + 560},
                    ImagePlaceCase{"LeftMargin", B({0x1D, 'L', 40, 0}), 72},
                    // GS L counts in GS P's units, as for text:
                    // 50 units of 1/100 inch at 203 dpi.
                    ImagePlaceCase{"LeftMarginInMotionUnits",
                                   B({0x1D, 'P', 100, 100, 0x1D, 'L', 50, 0}), 32 + 101},
                    ImagePlaceCase{"MarginAndNarrowArea",
                                   B({0x1D, 'L', 40, 0, 0x1D, 'W', 100, 0, 0x1B, 'a', 2}),
                                   72 + 100 - 16}),
    [](const auto& info) { return info.param.name; });

TEST(ImagesTest, APictureWiderThanThePrintAreaIsCutAtItsEdge) {
    Bytes wide = B({0x1D, 'v', '0', 0, 80, 0, 1, 0}) + Bytes(80, '\xFF'); // 640 dots
    const InkBox box = InkBounds(RenderOne(wide));
    EXPECT_EQ(box.left, kLeft);
    EXPECT_EQ(box.right, kLeft + ReceiptRenderer::kPrintWidth - 1);
}

// ESC * bands are part of their line: with 24-dot line spacing, bands one under the other
// join without a gap, and the text after them starts below.
TEST(ImagesTest, ColumnBandsStackLikeLines) {
    const Bytes band = B({0x1B, '*', 33, 4, 0}) + Bytes(12, '\xFF') + "\n";
    const QImage image = RenderOne(B({0x1B, '3', 24}) + band + band + band);
    const InkBox box = InkBounds(image);
    EXPECT_EQ(box.Height(), 72);
    EXPECT_EQ(InkCount(image), 4 * 72) << "gaps or overlaps between the bands";
}

// Commands that print a picture that is not there leave a mark, not silence.
TEST(ImagesTest, MissingPicturesLeaveAMark) {
    for (const Bytes& stream : {PrintKeyed(69, 1, 1), PrintKeyed(85, 1, 1), kPrintBuffer,
                                B({0x1D, '/', 0}), B({0x1C, 'p', 1, 0})}) {
        const InkBox box = InkBounds(RenderOne(stream));
        EXPECT_GT(box.Width(), 400) << ToHex(stream);
        EXPECT_LE(box.Height(), 22) << ToHex(stream);
    }
}

// An image over the decoder's limit is counted past and marked, never drawn in part.
TEST(ImagesTest, AnImageTooLongToHoldLeavesAMark) {
    const Bytes huge = B({0x1D, 'v', '0', 0, 72, 0, 0x80, 0x3E}) + Bytes(72 * 16000, '\xFF');
    const std::vector<Event> events = DecodeStream(huge + "\n");
    ASSERT_EQ(events[0].flaw, Flaw::Skipped);
    const InkBox box = InkBounds(RenderOne(huge));
    EXPECT_GT(box.Width(), 400);
    EXPECT_LE(box.Height(), 22);
}

// The graphics buffer prints once; ESC @ empties it and the downloaded image.
TEST(ImagesTest, BufferAndDownloadedImageDoNotOutliveTheirUse) {
    const Bytes store = StoreGraphics(112, 1, 1, 16, 2, kRasterDots);
    const int once = InkCount(RenderOne(store + kPrintBuffer));
    const int twice = InkCount(RenderOne(store + kPrintBuffer + B({0x1B, 'J', 40}) + kPrintBuffer));
    const int mark = InkCount(RenderOne(kPrintBuffer));
    EXPECT_EQ(twice, once + mark) << "the second print has only the mark of an empty buffer";
    const int reset = InkCount(RenderOne(store + B({0x1B, '@'}) + kPrintBuffer));
    EXPECT_EQ(reset, mark);
    const Bytes define = B({0x1D, '*', 1, 1}) + kDiagonalDots;
    EXPECT_EQ(InkCount(RenderOne(define + B({0x1B, '@', 0x1D, '/', 0}))),
              InkCount(RenderOne(B({0x1D, '/', 0}))));
}

// The NV store holds what fits in its capacity and refuses the rest; a refused key prints a
// mark, the kept ones still print.
TEST(ImagesTest, TheNvStoreRefusesWhatDoesNotFit) {
    PrinterModel model(Identity{}, 576);
    const size_t picture = 1000 * 1000; // 8000 x 1000 dots
    for (char key = '0'; key < '6'; ++key) {
        const Bytes head =
            B({0x30, 67, 0x30, 'K', key, 1, 8000 & 0xFF, 8000 >> 8, 1000 & 0xFF, 1000 >> 8, 0x31});
        for (const Event& event : DecodeStream(EightL(head + Bytes(picture, '\x01')))) {
            model.Apply(event);
        }
    }
    EXPECT_EQ(model.Graphics().nv.size(), 4u) << "four of 1,000,000 bytes fit in 4 MiB";
    EXPECT_TRUE(model.Graphics().nv.contains("K0"));
    EXPECT_FALSE(model.Graphics().nv.contains("K5"));
}

// A stored picture whose dots do not match its size is ignored, as printers ignore it.
TEST(ImagesTest, AStoredPictureShortOfItsDotsIsIgnored) {
    const Bytes shortStore = StoreGraphics(112, 1, 1, 640, 200, kRasterDots);
    EXPECT_EQ(InkCount(RenderOne(shortStore + kPrintBuffer)), InkCount(RenderOne(kPrintBuffer)));
}

} // namespace
