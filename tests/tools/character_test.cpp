// SPDX-License-Identifier: MIT
// The characters a byte prints: code pages as ESC t numbers them, international sets (ESC R),
// and box-drawing characters that join from cell to cell; checked both in the text the
// printer makes of the bytes and in the dots it draws.
#include "tests/support/fake_operator.h"
#include "tests/tools/receipt_raster.h"
#include "tools/virtual_printer/escpos/character_tables.h"
#include "tools/virtual_printer/escpos/trace_format.h"

#include <gtest/gtest.h>

namespace {

std::string Utf8(char32_t c) {
    return QString::fromUcs4(&c, 1).toStdString();
}

struct PageCase {
    std::string name;
    unsigned page;
    unsigned char byte;
    char32_t character;
    friend void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }
};

class CodePageTest : public testing::TestWithParam<PageCase> {};

// The byte's character in the selected table, and the same character's dots where it prints.
TEST_P(CodePageTest, TheByteIsTheTablesCharacter) {
    const PageCase& c = GetParam();
    EXPECT_EQ(PrintedText(std::string(1, static_cast<char>(c.byte)), static_cast<int>(c.page), 0),
              Utf8(c.character));
    const Bytes stream =
        Hex("1B 74") + static_cast<char>(c.page) + static_cast<char>(c.byte) + "\n";
    ModelledRenderer printer;
    for (const Event& event : DecodeStream(stream)) {
        printer.Apply(event);
    }
    EXPECT_EQ(printer.Model().CurrentModes().codePage, static_cast<int>(c.page));
    const QImage image = DrawStream(stream);
    GlyphCache glyphs;
    const Glyph& expected = glyphs.Get(c.character, GlyphStyle{});
    EXPECT_TRUE(ShowsGlyph(image, kLeft, 0, expected));
    EXPECT_FALSE(ShowsGlyph(image, kLeft, 0, glyphs.Get(U'?', GlyphStyle{})));
    // A character no font has: what the font draws when it lacks the character.
    EXPECT_FALSE(ShowsGlyph(image, kLeft, 0, glyphs.Get(U'\uE000', GlyphStyle{})))
        << "no font here has the character";
}

INSTANTIATE_TEST_SUITE_P(
    Pages, CodePageTest,
    testing::Values(PageCase{"PC437", 0, 0x9C, U'£'}, PageCase{"Katakana", 1, 0xB1, U'ｱ'},
                    PageCase{"KatakanaLine", 1, 0x95, U'─'}, PageCase{"PC850", 2, 0x9B, U'ø'},
                    PageCase{"PC860", 3, 0x84, U'ã'}, PageCase{"PC863", 4, 0x84, U'Â'},
                    PageCase{"PC865", 5, 0x9B, U'ø'}, PageCase{"PC851", 11, 0xA4, U'Α'},
                    PageCase{"PC853", 12, 0x86, U'ĉ'}, PageCase{"PC857", 13, 0x8D, U'ı'},
                    PageCase{"PC857Euro", 13, 0xD5, U'€'}, PageCase{"PC737", 14, 0x80, U'Α'},
                    PageCase{"Iso8859_7", 15, 0xC1, U'Α'}, PageCase{"WPC1252", 16, 0x80, U'€'},
                    PageCase{"PC866", 17, 0x80, U'А'}, PageCase{"PC852", 18, 0x85, U'ů'},
                    PageCase{"PC858", 19, 0xD5, U'€'}, PageCase{"PC862", 36, 0x80, U'א'},
                    PageCase{"PC864", 37, 0xC1, U'\uFE80'}, PageCase{"WPC1250", 45, 0x8A, U'Š'},
                    PageCase{"WPC1251", 46, 0xC0, U'А'}, PageCase{"WPC1253", 47, 0xC1, U'Α'},
                    PageCase{"WPC1254", 48, 0xD0, U'Ğ'}, PageCase{"WPC1257", 51, 0xC0, U'Ą'},
                    PageCase{"Iso8859_15", 40, 0xA4, U'€'}),
    [](const auto& info) { return info.param.name; });

// A table number the printer does not have changes nothing; a table it knows by name but has
// no characters for prints empty boxes above ASCII.
TEST(CodePageTest, UnknownTablesAreIgnoredAndMissingOnesShowEmptyBoxes) {
    ModelledRenderer printer;
    for (const Event& event : DecodeStream(Hex("1B 74 10 1B 74 63"))) {
        printer.Apply(event);
    }
    EXPECT_EQ(printer.Model().CurrentModes().codePage, 16);
    EXPECT_EQ(PrintedText("\x80", 16, 0), "\u20AC");
    EXPECT_EQ(PrintedText("A\xA1", 20, 0), "A\uFFFD") << "Thai 42: no table here";
    const QImage image = DrawStream(Hex("1B 74 14 A1") + "\n");
    GlyphCache glyphs;
    EXPECT_TRUE(ShowsGlyph(image, kLeft, 0, glyphs.Get(kNoCharacter, GlyphStyle{})));
}

struct NationalCase {
    std::string name;
    unsigned set;
    std::string expected; // what "#$@[\]^`{|}~" prints
    friend void PrintTo(const NationalCase& c, std::ostream* os) { *os << c.name; }
};

class InternationalSetTest : public testing::TestWithParam<NationalCase> {};

TEST_P(InternationalSetTest, TwelveAsciiCodesTakeTheCountrysCharacters) {
    EXPECT_EQ(PrintedText("#$@[\\]^`{|}~", 0, static_cast<int>(GetParam().set)),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Sets, InternationalSetTest,
                         testing::Values(NationalCase{"Usa", 0, "#$@[\\]^`{|}~"},
                                         NationalCase{"France", 1, "#$à°ç§^`éùè¨"},
                                         NationalCase{"Germany", 2, "#$§ÄÖÜ^`äöüß"},
                                         NationalCase{"Uk", 3, "£$@[\\]^`{|}~"},
                                         NationalCase{"Sweden", 5, "#¤ÉÄÖÅÜéäöåü"},
                                         NationalCase{"SpainI", 7, "₧$@¡Ñ¿^`¨ñ}~"},
                                         NationalCase{"Japan", 8, "#$@[¥]^`{|}~"},
                                         NationalCase{"LatinAmerica", 12, "#$á¡Ñ¿éüíñóú"},
                                         NationalCase{"Korea", 13, "#$@[₩]^`{|}~"},
                                         NationalCase{"SloveniaCroatia", 14, "#$ŽŠĐĆČžšđćč"}),
                         [](const auto& info) { return info.param.name; });

// ESC R in the stream: '[' prints Ä in the German set; a set not known changes nothing.
TEST(InternationalSetTest, TheSelectedSetIsDrawn) {
    const QImage image = DrawStream(Hex("1B 52 02 1B 52 63") + "[\n");
    GlyphCache glyphs;
    EXPECT_TRUE(ShowsGlyph(image, kLeft, 0, glyphs.Get(U'Ä', GlyphStyle{})));
}

// A frame of PC437's single lines, two lines of text with the spacing as high as a character:
// its horizontal lines run unbroken across the cells, its sides unbroken down the lines.
TEST(BoxDrawingTest, LinesJoinAcrossCellsAndLines) {
    const Bytes top = Hex("DA C4 C4 C4 BF"), middle = Hex("B3 20 20 20 B3"),
                bottom = Hex("C0 C4 C4 C4 D9");
    const QImage image = DrawStream(Hex("1B 33 18") + top + "\n" + middle + "\n" + bottom + "\n");
    const int centreX = kLeft + 6, lastCentreX = kLeft + 4 * 12 + 6;
    for (int y : {12, 2 * 24 + 12}) {
        const auto runs = InkRuns(image, y);
        ASSERT_EQ(runs.size(), 1u) << "row " << y;
        EXPECT_LE(runs[0].first, centreX);
        EXPECT_GE(runs[0].second, lastCentreX);
    }
    for (int y = 12; y <= 2 * 24 + 12; ++y) {
        EXPECT_TRUE(Ink(image, centreX, y)) << "left side at row " << y;
        EXPECT_TRUE(Ink(image, lastCentreX, y)) << "right side at row " << y;
    }
    EXPECT_FALSE(Ink(image, kLeft + 30, 36)) << "the inside stays blank";
    EXPECT_FALSE(Ink(image, kLeft + 1, 1)) << "the corner turns: nothing beyond it";
}

// The Katakana page's rule (0x95) in a row of cells is one unbroken line; double lines
// (PC437 0xCD) are two.
TEST(BoxDrawingTest, RulesAreUnbroken) {
    const QImage single = DrawStream(Hex("1B 74 01") + Bytes(48, '\x95') + "\n");
    const InkBox box = InkIn(single);
    EXPECT_EQ(box.left, kLeft);
    EXPECT_EQ(box.Width(), 576);
    EXPECT_EQ(InkRuns(single, box.top).size(), 1u);
    const QImage twin = DrawStream(Bytes(10, '\xCD') + "\n");
    int lines = 0;
    for (int y = 0; y < 24; ++y) {
        lines += !InkRuns(twin, y).empty() && InkRuns(twin, y - 1).empty();
    }
    EXPECT_EQ(lines, 2);
}

} // namespace

namespace {

// The trace shows a text run in the characters it prints: the euro sign of PC858, not PC437's
// box corner at the same byte.
TEST(CodePageTest, TheTraceShowsTheCharactersPrinted) {
    const Event text = DecodeStream("4,50 \xD5").at(0);
    EXPECT_NE(TraceLine(text, "", 19, 0).find("\"4,50 \u20AC\""), std::string::npos);
    EXPECT_NE(TraceLine(text).find("\"4,50 \u2552\""), std::string::npos);
    EXPECT_NE(TraceLine(DecodeStream("[").at(0), "", 0, 2).find("\"\u00C4\""), std::string::npos);
}

} // namespace
