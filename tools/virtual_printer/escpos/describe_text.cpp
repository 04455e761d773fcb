// SPDX-License-Identifier: MIT
// Meanings of the text style, layout and character commands.
#include "tools/virtual_printer/escpos/code_pages.h"
#include "tools/virtual_printer/escpos/describe.h"

#include <utility>

namespace {

// Bit 0 picks the font, and each further flag bit that is set adds its name. For example, 0x89
// reads "font B, bold, underline" and 0 reads "font A".
std::string PrintModeMeaning(unsigned n) {
    std::string meaning = (n & 0x01) ? "font B" : "font A";
    const std::pair<unsigned, const char*> flags[] = {
        {0x08, "bold"}, {0x10, "double height"}, {0x20, "double width"}, {0x80, "underline"}};
    // The flags are listed in bit order, so the names always come out in that same order.
    for (auto [bit, name] : flags) {
        if (n & bit) {
            meaning += std::string(", ") + name;
        }
    }
    return meaning;
}

// The width comes from bits 4–6 and the height from bits 0–2, each plus one, so both range from 1
// to 8.
std::string SizeMeaning(unsigned n) {
    const unsigned width = (n >> 4 & 7) + 1;
    const unsigned height = (n & 7) + 1;
    // Equal sizes get one phrase: 0x00 reads "normal size", 0x11 reads "double width and height"
    // and 0x22 reads "width and height 3 times".
    if (width == height) {
        return width == 1   ? "normal size"
               : width == 2 ? "double width and height"
                            : "width and height " + Decimal(width) + " times";
    }
    // When only one dimension is enlarged, only that one is named: 0x10 reads "double width" and
    // 0x02 reads "height 3 times".
    if (width == 1 || height == 1) {
        const bool wide = height == 1;
        const unsigned times = wide ? width : height;
        const std::string what = wide ? "width" : "height";
        return times == 2 ? "double " + what : what + " " + Decimal(times) + " times";
    }
    // Both dimensions enlarged by different amounts: 0x21 reads "width 3 times, height 2 times".
    return "width " + Decimal(width) + " times, height " + Decimal(height) + " times";
}

// Reads a 16-bit word as two's complement and returns its absolute value. For example, 0xFFF6
// gives 0x10000 − 0xFFF6 = 10, and 0x0014 gives 20.
std::string Magnitude(unsigned word) {
    return Decimal(word & 0x8000 ? 0x10000 - word : word);
}

// Puts a minus sign before the magnitude when bit 15 is set, so 0xFFF6 reads "-10".
std::string Signed(unsigned word) {
    return (word & 0x8000 ? "-" : "") + Magnitude(word);
}

// Describes the character style commands. It returns an empty Described for other kinds, so
// FirstOf moves on to Layout.
Described Style(const Event& e) {
    switch (e.kind) {
    case Kind::PrintMode:
        return {"", "print mode: " + PrintModeMeaning(e.Param(2))};
    case Kind::Emphasis:
        return {"", "emphasis " + OnOff(e, 2)};
    case Kind::DoubleStrike:
        return {"", "double strike " + OnOff(e, 2)};
    case Kind::Underline: {
        // Digit(2) picks the width: 0 is off, 1 is one dot, and any larger value reads as two
        // dots.
        const unsigned n = e.Digit(2);
        return {"", n == 0 ? "underline off" : n == 1 ? "underline 1 dot" : "underline 2 dots"};
    }
    case Kind::Reverse:
        return {"", "reverse (white on black) " + OnOff(e, 2)};
    case Kind::UpsideDown:
        return {"", "upside-down printing " + OnOff(e, 2)};
    case Kind::Rotate90:
        return {"", e.Digit(2) == 0 ? "90\u00b0 rotation off" : "90\u00b0 clockwise rotation on"};
    case Kind::Font: {
        // Only fonts A and B come with their sizes. Other values are named by letter from the low
        // three bits, so 2 reads "font C".
        const unsigned n = e.Digit(2);
        return {"", n == 0   ? "font A (12\u00d724)"
                    : n == 1 ? "font B (9\u00d717)"
                             : "font " + std::string(1, static_cast<char>('A' + (n & 7)))};
    }
    // The mnemonic is given here, with the size byte in hex, in place of the decimal form that
    // UsualMnemonic would build.
    case Kind::CharacterSize:
        return {"GS ! " + HexByte(e.Param(2)), SizeMeaning(e.Param(2))};
    case Kind::RightSpacing:
        return {"", "right-side character spacing " + Decimal(e.Param(2)) + " dots"};
    case Kind::PrintColour:
        return {"", e.Digit(2) == 1 ? "print colour 2 (red)" : "print colour 1 (black)"};
    case Kind::Smoothing:
        return {"", "smoothing " + OnOff(e, 2)};
    default:
        return {};
    }
}

// Describes position, spacing, feed, tab and control-character commands. The margin and position
// commands give their own mnemonics because their value is a 16-bit word.
Described Layout(const Event& e) {
    switch (e.kind) {
    case Kind::Justify: {
        // Only 1 and 2 are named; any other digit, 0 included, reads as left-justified.
        const unsigned n = e.Digit(2);
        return {"", n == 1 ? "centred" : n == 2 ? "right-justified" : "left-justified"};
    }
    case Kind::DefaultLineSpacing:
        return {"", "default line spacing"};
    case Kind::LineSpacing:
        return {"", "line spacing " + Decimal(e.Param(2)) + " dots"};
    case Kind::LeftMargin:
        return {"GS L " + Decimal(e.Word(2)), "left margin " + Decimal(e.Word(2)) + " dots"};
    case Kind::PrintAreaWidth:
        return {"GS W " + Decimal(e.Word(2)), "print area width " + Decimal(e.Word(2)) + " dots"};
    case Kind::AbsolutePosition:
        return {"ESC $ " + Decimal(e.Word(2)),
                "print position " + Decimal(e.Word(2)) + " dots from the line's start"};
    case Kind::RelativePosition:
        return {"ESC \\ " + Signed(e.Word(2)), "move " + Magnitude(e.Word(2)) + " dots " +
                                                   (e.Word(2) & 0x8000 ? "left" : "right")};
    // Lists at most the first eight stops. If there are more, it adds "…" and the full count, so
    // ten stops end with ", … (10)". A command with no stop data reads "tab stops cleared".
    case Kind::TabStops: {
        std::string stops;
        const std::string_view data = e.Data();
        for (size_t i = 0; i < data.size() && i < 8; ++i) {
            stops += (i == 0 ? "" : ", ") + Decimal(static_cast<unsigned char>(data[i]));
        }
        stops += data.size() > 8 ? ", \u2026 (" + Decimal(unsigned(data.size())) + ")" : "";
        return {"", stops.empty() ? "tab stops cleared" : "tab stops at columns " + stops};
    }
    case Kind::FeedDots:
        return {"", "print and feed " + Decimal(e.Param(2)) + " dots"};
    case Kind::ReverseFeedDots:
        return {"", "print and feed back " + Decimal(e.Param(2)) + " dots"};
    case Kind::FeedLines:
        return {"", "print and feed " + Decimal(e.Param(2)) + " lines"};
    case Kind::ReverseFeedLines:
        return {"", "print and feed back " + Decimal(e.Param(2)) + " lines"};
    case Kind::MotionUnits:
        return {"", "motion units 1/" + Decimal(e.Param(2)) + " inch across, 1/" +
                        Decimal(e.Param(3)) + " inch down (0: the default)"};
    case Kind::LineStart:
        return {"", "print position to the line's start"};
    case Kind::Unidirectional:
        return {"",
                (e.Param(2) & 1) ? "unidirectional printing on" : "unidirectional printing off"};
    case Kind::ReturnHome:
        return {"", "return the print head home"};
    case Kind::HorizontalTab:
        return {"HT", "horizontal tab"};
    case Kind::LineFeed:
        return {"LF", "print and line feed"};
    case Kind::CarriageReturn:
        return {"CR", "carriage return"};
    default:
        return {};
    }
}

// Describes the code page, international set, user character and Kanji commands. It returns an
// empty Described for other kinds.
Described Characters(const Event& e) {
    const unsigned n = e.Param(2);
    switch (e.kind) {
    case Kind::CodePage: {
        // NameOf gives null for a number that is not in the table. The number is then shown with
        // "(not known here)" instead of a name.
        const char* name = NameOf(kCodePages, n);
        return {"", name ? std::string("code page ") + name
                         : "code page " + Decimal(n) + " (not known here)"};
    }
    case Kind::International: {
        const char* name = NameOf(kInternationalSets, n);
        return {"", name ? std::string("international character set ") + name
                         : "international character set " + Decimal(n) + " (not known here)"};
    }
    case Kind::UserCharacters:
        return {"", "user-defined characters " + OnOff(e, 2)};
    case Kind::DefineUserCharacters:
        return {"", "define user-defined characters " + HexByte(e.Param(3)) + " to " +
                        HexByte(e.Param(4))};
    case Kind::DefineUserKanji:
        return {"", "define a user-defined Kanji character"};
    case Kind::CancelUserCharacter:
        return {"", "cancel the user-defined character " + HexByte(n)};
    case Kind::KanjiMode:
        return {"", "Kanji print mode " + HexByte(n)};
    case Kind::KanjiOn:
        return {"", "Kanji mode on"};
    case Kind::KanjiUnderline:
        return {"", "Kanji underline " + Decimal(e.Digit(2)) + " dots"};
    case Kind::KanjiOff:
        return {"", "Kanji mode off"};
    case Kind::CancelUserKanji:
        return {"", "cancel a user-defined Kanji character"};
    case Kind::KanjiCodeSystem:
        return {"", "Kanji code system " + Decimal(e.Digit(2))};
    case Kind::KanjiSpacing:
        return {"", "Kanji spacing " + Decimal(n) + " and " + Decimal(e.Param(3)) + " dots"};
    case Kind::KanjiQuadruple:
        return {"", "Kanji quadruple size " + OnOff(e, 2)};
    default:
        return {};
    }
}

} // namespace

// Tries style first, then layout, then character commands, and returns the first meaning found, or
// an empty Described.
Described DescribeText(const Event& event) {
    return FirstOf({Style, Layout, Characters}, event);
}
