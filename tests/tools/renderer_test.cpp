// SPDX-License-Identifier: MIT
#include "commands/command_set.h"
#include "tests/support/fake_operator.h"
#include "tools/virtual_printer/render/modelled_renderer.h"

#include <QColor>
#include <chrono>
#include <gtest/gtest.h>

namespace {

// The receipts of a stream: one per cut, then what is left unfinished.
std::vector<Receipt> Receipts(const Bytes& stream, int maxHeight = 10000) {
    // Apply returns a receipt only when an event finishes one, so receipts come out in stream
    // order. maxHeight caps each image's height; the limit test below shows a 2000-dot cap.
    ModelledRenderer renderer(maxHeight);
    std::vector<Receipt> receipts;
    for (const Event& event : DecodeStream(stream)) {
        if (std::optional<Receipt> receipt = renderer.Apply(event)) {
            receipts.push_back(std::move(*receipt));
        }
    }
    // Ink after the last cut, or a stream with no cut at all, is reachable only through
    // TakeUnfinished. Without this step a plain "HHHH\n" would yield no receipt.
    if (std::optional<Receipt> unfinished = renderer.TakeUnfinished()) {
        receipts.push_back(std::move(*unfinished));
    }
    return receipts;
}

// The one receipt of a stream.
QImage Render(const Bytes& stream) {
    std::vector<Receipt> receipts = Receipts(stream);
    // EXPECT rather than ASSERT lets the helper still return. With no receipt it returns a null
    // image, and the caller's own checks then fail on it.
    EXPECT_EQ(receipts.size(), 1u);
    return receipts.empty() ? QImage() : receipts[0].image;
}

bool Ink(const QImage& image, int x, int y) {
    // A pixel is ink when its grey level is below the midpoint 128, so light antialiased edges
    // count as paper.
    return qGray(image.pixel(x, y)) < 128;
}

bool RowHasInk(const QImage& image, int y) {
    for (int x = 0; x < image.width(); ++x) {
        if (Ink(image, x, y)) {
            return true;
        }
    }
    return false;
}

// Runs of rows with ink, separated by blank rows.
struct Band {
    int top, bottom, left, right;
    int Height() const { return bottom - top + 1; }
    int Width() const { return right - left + 1; }
};

std::vector<Band> Bands(const QImage& image) {
    std::vector<Band> bands;
    for (int y = 0; y < image.height(); ++y) {
        if (!RowHasInk(image, y)) {
            continue;
        }
        // A band starts when the previous ink row is not directly above this one. Left starts at
        // the width and right at -1 so the first inked pixel sets both. Rows 3 to 5 inked, 6 blank
        // and 7 inked give two bands, 3..5 and 7..7.
        if (bands.empty() || bands.back().bottom != y - 1) {
            bands.push_back({y, y, image.width(), -1});
        }
        Band& band = bands.back();
        // Each further touching row widens the current band downward and, through the loop below,
        // sideways.
        band.bottom = y;
        for (int x = 0; x < image.width(); ++x) {
            if (Ink(image, x, y)) {
                band.left = std::min(band.left, x);
                band.right = std::max(band.right, x);
            }
        }
    }
    return bands;
}

TEST(ReceiptRendererTest, TestPrintShowsSixLinesOfEqualWidth) {
    const QImage image = Render(StreamOf(&CommandSet::PrintTestPage));
    ASSERT_EQ(image.width(), 640);
    const std::vector<Band> bands = Bands(image);
    ASSERT_EQ(bands.size(), 6u);
    for (const Band& band : bands) {
        EXPECT_EQ(band.Width(), bands[0].Width());
        EXPECT_EQ(band.Height(), bands[0].Height());
        // Forty 12-dot font A cells span 480 dots. Letters may leave the last cell's right side
        // blank, so a width above 468 and at most 480 is accepted.
        EXPECT_GT(band.Width(), 40 * 12 - 12) << "forty characters of font A";
        EXPECT_LE(band.Width(), 40 * 12);
    }
}

// "HHHH" in each print mode, measured from the pixels.
TEST(ReceiptRendererTest, FontsAndDoubledModesHaveTheirRelativeSizes) {
    std::map<int, Band> ink;
    // Per the style tests, bit 0x01 picks font B, 0x10 doubles height and 0x20 doubles width. So
    // 0x30 is font A doubled both ways and 0x31 is font B doubled.
    for (int mode : {0x00, 0x30, 0x01, 0x31}) {
        const Bytes stream = Bytes{0x1B, '!', static_cast<char>(mode)} + "HHHH\n";
        const std::vector<Band> bands = Bands(Render(stream));
        ASSERT_EQ(bands.size(), 1u) << mode;
        ink[mode] = bands[0];
    }
    const auto ratio = [](int a, int b) { return double(a) / double(b); };
    // The expected ratios come from the cell sizes, font B 9 x 17 against font A 12 x 24. The
    // tolerances allow for letters not filling their cells.
    EXPECT_NEAR(ratio(ink[0x01].Width(), ink[0x00].Width()), 9.0 / 12.0, 0.08) << "font B width";
    EXPECT_NEAR(ratio(ink[0x01].Height(), ink[0x00].Height()), 17.0 / 24.0, 0.12);
    EXPECT_NEAR(ratio(ink[0x30].Width(), ink[0x00].Width()), 2.0, 0.1) << "double width, A";
    EXPECT_NEAR(ratio(ink[0x30].Height(), ink[0x00].Height()), 2.0, 0.15) << "double height, A";
    EXPECT_NEAR(ratio(ink[0x31].Width(), ink[0x01].Width()), 2.0, 0.1) << "double width, B";
    EXPECT_NEAR(ratio(ink[0x31].Height(), ink[0x01].Height()), 2.0, 0.15) << "double height, B";
}

TEST(ReceiptRendererTest, ChartIsOneJobEndingInADashedCut) {
    const QImage image = Render(StreamOf(&CommandSet::PrintCodePage));
    ASSERT_EQ(image.width(), 640);
    // 128 codes a run: 3 lines of font A, 6 doubled, 2 of font B, 4 doubled.
    EXPECT_GE(image.height(), 3 * 24 + 6 * 48 + 2 * 17 + 4 * 34);
    // The lowest inked row is the cut. The scan stops at row 0 even if the whole image is blank.
    int lastInkRow = image.height() - 1;
    while (lastInkRow > 0 && !RowHasInk(image, lastInkRow)) {
        --lastInkRow;
    }
    int gaps = 0;
    for (int x = 1; x < image.width(); ++x) {
        // This counts ink-to-paper steps along the row. A solid line to the paper's edge gives
        // none; each dash that ends before the edge gives one.
        gaps += Ink(image, x - 1, lastInkRow) && !Ink(image, x, lastInkRow);
    }
    EXPECT_GT(gaps, 20) << "the cut is not drawn dashed across the paper";
}

TEST(ReceiptRendererTest, DrawerPulseLeavesAMarker) {
    const QImage image = Render(StreamOf(&CommandSet::PulseDrawer));
    EXPECT_FALSE(image.isNull());
    EXPECT_EQ(Bands(image).size(), 1u);
}

// These are the print area's edges in image x coordinates. Ink at x in [kLeftEdge, kRightEdge)
// lies inside the printable width.
constexpr int kLeftEdge = ReceiptRenderer::kMargin;
constexpr int kRightEdge = ReceiptRenderer::kMargin + ReceiptRenderer::kPrintWidth;

// The range is half-open: x0 is tested and x1 is not.
bool InkIn(const QImage& image, int y, int x0, int x1) {
    for (int x = x0; x < x1; ++x) {
        if (Ink(image, x, y)) {
            return true;
        }
    }
    return false;
}

// The chart's lines are as long as a line can be; the printer still leaves its margins.
TEST(ReceiptRendererTest, PrintStaysBetweenTheMargins) {
    const QImage image = Render(StreamOf(&CommandSet::PrintCodePage));
    const std::vector<Band> bands = Bands(image);
    ASSERT_GT(bands.size(), 2u);
    for (size_t i = 0; i + 1 < bands.size(); ++i) { // the last band is the cut
        EXPECT_GE(bands[i].left, kLeftEdge) << "band " << i;
        EXPECT_LT(bands[i].right, kRightEdge) << "band " << i;
    }
    // The first band must end within 24 dots, two font A cells, of the right edge. Together with
    // the bound above, this shows the line is clipped by the margin rather than falling short of
    // it.
    EXPECT_GT(bands[0].right, kRightEdge - 24) << "a full line reaches the right margin";
}

struct CutCase {
    std::string name;
    std::string hex;
    bool partial;
    // gtest then prints only the case name on a failure.
    friend void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }
};

class CutDrawingTest : public testing::TestWithParam<CutCase> {};

// The cut is the receipt's last ink: dashes from edge to edge, with a bridge left uncut in the
// middle for a partial cut.
TEST_P(CutDrawingTest, FullAndPartialCutsLookDifferent) {
    // The text line comes first, so the cut lies below ink and is the receipt's lowest inked row.
    const QImage image = Render("X\n" + Hex(GetParam().hex));
    int row = image.height() - 1;
    while (row > 0 && !RowHasInk(image, row)) {
        --row;
    }
    const int middle = image.width() / 2;
    // The dashes must reach both paper edges, not just the print area. They must also appear on
    // each side between 40 dots from the edge and 40 dots from the middle.
    EXPECT_TRUE(InkIn(image, row, 0, 24)) << "the cut reaches the left edge";
    EXPECT_TRUE(InkIn(image, row, image.width() - 24, image.width()));
    EXPECT_TRUE(InkIn(image, row, 40, middle - 40));
    EXPECT_TRUE(InkIn(image, row, middle + 40, image.width() - 40));
    // The 48 dots around the middle are inked for a full cut and left blank for a partial one.
    EXPECT_EQ(InkIn(image, row, middle - 24, middle + 24), !GetParam().partial);
}

// gtest instance names must be letters, digits and underscores only, which each name here keeps.
INSTANTIATE_TEST_SUITE_P(Cuts, CutDrawingTest,
                         testing::Values(CutCase{"Full0", "1D 56 00", false},
                                         CutCase{"FullAscii0", "1D 56 30", false},
                                         CutCase{"FullFeedA", "1D 56 41 10", false},
                                         CutCase{"Partial1", "1D 56 01", true},
                                         CutCase{"PartialAscii1", "1D 56 31", true},
                                         CutCase{"PartialFeedB", "1D 56 42 18", true},
                                         CutCase{"FullAtCutterA", "1D 56 61 05", false},
                                         CutCase{"PartialAtCutterB", "1D 56 62 05", true},
                                         CutCase{"FullAndBackG", "1D 56 67 05", false},
                                         CutCase{"PartialAndBackH", "1D 56 68 05", true},
                                         CutCase{"LegacyI", "1B 69", true},
                                         CutCase{"LegacyM", "1B 6D", true}),
                         [](const auto& info) { return info.param.name; });

// The forms with a count feed that many dots before they cut; the others cut where the
// paper is.
TEST(ReceiptRendererTest, CutsWithACountFeedFirst) {
    // Without a count, the text line gives 30 dots and the cut adds 8. With the count byte 0x64,
    // each counted form adds 100 dots before the cut.
    EXPECT_EQ(Render("X\n" + Hex("1D 56 01")).height(), 30 + 8);
    for (const char* form : {"41", "42", "61", "62", "67", "68"}) {
        EXPECT_EQ(Render("X\n" + Hex(std::string("1D 56 ") + form + " 64")).height(), 30 + 100 + 8)
            << form;
    }
}

struct MarkCase {
    std::string name;
    std::string hex;
    std::string label;
    friend void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.name; }
};

class MarkTest : public testing::TestWithParam<MarkCase> {};

// A command that prints nothing leaves a mark across the print area, labelled with what it is
// and its bytes.
TEST_P(MarkTest, CommandsThatPrintNothingLeaveALabelledMark) {
    const Bytes stream = Hex(GetParam().hex);
    // The label is checked on the first decoded event before any drawing, so a wrong label is
    // reported apart from a wrong image.
    EXPECT_EQ(ReceiptRenderer::MarkLabel(DecodeStream(stream).at(0)), GetParam().label);
    const QImage image = Render(stream);
    const std::vector<Band> bands = Bands(image);
    ASSERT_EQ(bands.size(), 1u);
    // The mark must span the print area to within 4 dots on the left and 5 on the right, yet never
    // cross either margin.
    EXPECT_LE(bands[0].left, kLeftEdge + 4);
    EXPECT_GE(bands[0].right, kRightEdge - 5);
    EXPECT_GE(bands[0].left, kLeftEdge);
    EXPECT_LT(bands[0].right, kRightEdge);
    // The label is drawn: the mark differs from a mark with another label.
    const QImage other = Render(Hex("1B 70 00 19 19"));
    EXPECT_NE(image.copy(0, 0, 640, std::min(image.height(), other.height())),
              other.copy(0, 0, 640, std::min(image.height(), other.height())));
}

INSTANTIATE_TEST_SUITE_P(
    Marks, MarkTest,
    testing::Values(MarkCase{"PrintH", "02 03 80", "vendor Print H: 02 03 80"},
                    MarkCase{"SetT", "02 04 80 0F 1F 1B 1F F9 FF",
                             "vendor Set T = 0F, additional byte FF: 02 04 80 0F 1F 1B 1F F9 FF"},
                    MarkCase{"SetSmallT", "1F 1B 1F FF 13", "vendor Set t = 13: 1F 1B 1F FF 13"},
                    MarkCase{"Drawer", "1B 70 00 32 32",
                             "drawer pulse on pin 2, on 100 ms, off 100 ms: 1B 70 00 32 32"},
                    MarkCase{"RealTimeDrawer", "10 14 01 01 03",
                             "drawer pulse now on pin 5, 300 ms: 10 14 01 01 03"},
                    MarkCase{"Unknown", "1B 78", "unknown command: 1B 78"},
                    MarkCase{"Truncated", "1B 70 00", "command cut short: 1B 70 00"}),
    [](const auto& info) { return info.param.name; });

// The 161 bytes that once took 16.7 GB: a receipt three million dots long.
Bytes EndlessFeeds() {
    // ESC 3 with 0xFF sets the line spacing to 255 dots, and each ESC d 0xFF feeds 255 such lines.
    Bytes stream = Hex("1B 33 FF") + "A\n";
    for (int i = 0; i < 50; ++i) {
        stream += Hex("1B 64 FF");
    }
    // The cut's count is 0, so the cut follows "B" with no extra feed.
    return stream + "B\n" + Hex("1D 56 41 00");
}

TEST(ReceiptRendererTest, AReceiptLongerThanTheLimitIsCutShortWithAMark) {
    // The cap is 2000 dots against a length of 255 + 50 x 255 x 255 + 255 + 8 = 3,251,768.
    const std::vector<Receipt> receipts = Receipts(EndlessFeeds(), 2000);
    ASSERT_EQ(receipts.size(), 1u);
    const Receipt& receipt = receipts[0];
    EXPECT_TRUE(receipt.cutShort);
    EXPECT_EQ(receipt.image.height(), 2000);
    // lengthDots records the full modelled length even though the image stops at the cap.
    EXPECT_EQ(receipt.lengthDots, 255LL + 50 * 255 * 255 + 255 + 8);
    EXPECT_FALSE(Bands(receipt.image).empty()) << "the A";
    bool markInk = false;
    // The mark is looked for in the last 40 rows of the capped image.
    for (int y = 2000 - 40; y < 2000; ++y) {
        markInk = markInk || RowHasInk(receipt.image, y);
    }
    EXPECT_TRUE(markInk) << "no mark where the preview is cut short";
}

struct HostileCase {
    std::string name;
    Bytes stream;
    friend void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }
};

class BoundedRendererTest : public testing::TestWithParam<HostileCase> {};

// Whatever arrives, the renderer holds no more than its paper's limit.
TEST_P(BoundedRendererTest, MemoryStaysWithinThePaper) {
    constexpr int kLimit = 3000;
    ModelledRenderer renderer(kLimit);
    int receipts = 0;
    for (const Event& event : DecodeStream(GetParam().stream)) {
        if (std::optional<Receipt> receipt = renderer.Apply(event)) {
            EXPECT_LE(receipt->image.height(), kLimit);
            ++receipts;
        }
        // This is checked after every event, not only at the end: at most 640 bytes per row of the
        // limit.
        ASSERT_LE(renderer.MemoryBytes(), size_t{640} * kLimit);
    }
    const std::optional<Receipt> rest = renderer.TakeUnfinished();
    // Every stream must leave at least one receipt, either cut or unfinished.
    ASSERT_TRUE(rest || receipts > 0);
    EXPECT_LE(rest ? rest->image.height() : 0, kLimit);
}

Bytes Repeat(const Bytes& part, size_t times) {
    Bytes stream;
    for (size_t i = 0; i < times; ++i) {
        stream += part;
    }
    return stream;
}

INSTANTIATE_TEST_SUITE_P(
    Streams, BoundedRendererTest,
    testing::Values(HostileCase{"Feeds", Repeat(EndlessFeeds(), 20)},
                    HostileCase{"LineSpacing", Hex("1B 33 FF") + Repeat("X\n", 100000)},
                    HostileCase{"TextWithoutLineFeed", Hex("1B 21 31") + Bytes(1 << 20, 'W')},
                    HostileCase{"Marks", Repeat(Hex("02 03 80 07"), 20000)},
                    HostileCase{"FeedsInsideText", Repeat("W" + Hex("1B 64 FF"), 20000)}),
    [](const auto& info) { return info.param.name; });

// 4 MB of the chart's text: drawn in a second or two in an optimised build (drawing each
// character with a painter of its own managed about 200 KB/s). Unoptimised and sanitised builds are
// some fifty times slower; there it is only required to finish.
TEST(ReceiptRendererTest, RendersMegabytesInSeconds) {
#ifdef NDEBUG
    constexpr size_t kBytes = 4 << 20;
    constexpr double kSeconds = 10;
#else
    constexpr size_t kBytes = 256 << 10;
    constexpr double kSeconds = 100;
#endif
    const Bytes chart = StreamOf(&CommandSet::PrintCodePage);
    // Only whole copies of the chart are sent, and each copy ends in a cut. So each copy yields
    // exactly one receipt, which the count below relies on.
    const Bytes stream = Repeat(chart, kBytes / chart.size());
    const std::vector<Event> events = DecodeStream(stream);
    ModelledRenderer renderer;
    const auto start = std::chrono::steady_clock::now();
    int receipts = 0;
    for (const Event& event : events) {
        // TakeUnfinished is not called, since the last copy also ends in its cut.
        receipts += renderer.Apply(event).has_value();
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(receipts, static_cast<int>(stream.size() / chart.size()));
    EXPECT_LT(seconds, kSeconds);
    // The measured throughput is written as a property into gtest's XML report.
    RecordProperty("MB_per_second", std::to_string(stream.size() / seconds / 1e6));
}

} // namespace
