// SPDX-License-Identifier: MIT
#include "tools/virtual_printer/escpos/trace_format.h"

#include "tools/virtual_printer/escpos/character_tables.h"
#include "tools/virtual_printer/escpos/command_table.h"
#include "tools/virtual_printer/escpos/describe.h"

#include <algorithm>
#include <cstdio>

namespace {

// The longest trace line that Clamp lets through, counted in UTF-8 code points.
constexpr size_t kLongestLine = 140; // characters

// Prints the first kShownText bytes in the given tables, puts "…" after the closing quote when
// there are more, and always adds the full byte count. For example, 60 bytes show the first 48 and
// end with "(60 chars)".
std::string QuotedText(const Bytes& bytes, int codePage, int international) {
    std::string text =
        "\"" + PrintedText(std::string_view(bytes).substr(0, kShownText), codePage, international);
    text += bytes.size() > kShownText ? "\"\u2026" : "\"";
    return text + " (" + std::to_string(bytes.size()) + " chars)";
}

// Counts the words of a command name by its spaces, so "ESC d" gives 2. That is the index of the
// first parameter byte that follows the name.
size_t Words(const char* name) {
    return static_cast<size_t>(std::count(name, name + std::char_traits<char>::length(name), ' ')) +
           1;
}

// The command's name and the parameters of its head that are not counts, in decimal.
std::string UsualMnemonic(const Event& event) {
    const Row* row = RowOf(event.bytes);
    if (row == nullptr) {
        return "?";
    }
    if (row->block) {
        return BlockName(event.bytes);
    }
    std::string mnemonic = row->name;
    // Where the parameters end depends on the row's rule. Counted rows stop at the count's
    // position, NUL-ended and item rows stop at the row's size, and other rows run to the event's
    // end. With "ESC d" and bytes 1B 64 06, the loop adds Param(2) and gives "ESC d 6".
    const size_t end = row->rule == Rule::Counted ? row->at
                       : row->rule == Rule::NulEnded || row->rule == Rule::Items
                           ? row->size
                           : event.bytes.size();
    for (size_t i = Words(row->name); i < end && i < event.bytes.size(); ++i) {
        mnemonic += " " + Decimal(event.Param(i));
    }
    return mnemonic;
}

// A flaw's words after the meaning.
std::string FlawNote(const Event& event) {
    switch (event.flaw) {
    case Flaw::Skipped:
        return " (" + std::to_string(event.Length()) + " bytes, too long: skipped)";
    case Flaw::Unended:
        return " (not ended by NUL: ignored)";
    case Flaw::None:
        break;
    }
    return {};
}

// `line` cut to kLongestLine characters (UTF-8 code points), with "…" where it is cut.
std::string Clamp(std::string line) {
    size_t characters = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        // Counts only bytes that are not UTF-8 continuation bytes, so each code point is counted
        // once. It cuts before the 140th code point starts, so the result, ellipsis included, is
        // at most 140 characters.
        if ((line[i] & 0xC0) != 0x80 && ++characters == kLongestLine) {
            line.resize(i);
            return line + "\u2026";
        }
    }
    return line;
}

} // namespace

// Calls the describers in the order given and returns the first result whose meaning is not empty.
// Order matters when two describers know the same kind. The returned mnemonic may be empty;
// DescribeEvent fills it in.
Described FirstOf(std::initializer_list<Describer> describers, const Event& event) {
    for (const Describer describe : describers) {
        Described described = describe(event);
        if (!described.meaning.empty()) {
            return described;
        }
    }
    return {};
}

std::string Decimal(unsigned value) {
    return std::to_string(value);
}

// Only the low bit counts, so both 1 and 0x31 read "on".
std::string OnOff(const Event& event, size_t index) {
    return (event.Param(index) & 1) ? "on" : "off";
}

std::string Quoted(std::string_view bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string text = "\"";
    size_t i = 0;
    // Printable ASCII other than the quote and the backslash is copied as it is. Every other byte
    // becomes \xHH, so ESC shows as \x1B. The output stops once it is longer than kShownData
    // characters, and "…" after the closing quote marks the cut.
    for (; i < bytes.size() && text.size() <= kShownData; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            text += static_cast<char>(c);
        } else {
            text += std::string("\\x") + digits[c >> 4] + digits[c & 15];
        }
    }
    return text + (i < bytes.size() ? "\"\u2026" : "\"");
}

// Text, unknown and truncated events are described here directly. Every other kind goes to the
// text, printer and graphics describers in that order.
Described DescribeEvent(const Event& event) {
    switch (event.kind) {
    case Kind::Text:
        return {"text", QuotedText(event.bytes, 0, 0)};
    case Kind::Unknown:
        return {"?", "unknown command"};
    case Kind::Truncated:
        return {"truncated", "command cut short by the end of the stream"};
    default:
        break;
    }
    Described described = FirstOf({DescribeText, DescribePrinter, DescribeGraphics}, event);
    // A describer that sets no mnemonic gets the command's name followed by its decimal
    // parameters.
    if (described.mnemonic.empty()) {
        described.mnemonic = UsualMnemonic(event);
    }
    // A flawed command keeps its meaning, with the flaw's note added after it.
    described.meaning += FlawNote(event);
    return described;
}

std::string HexBytes(const Bytes& bytes, size_t limit) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < bytes.size() && i < limit; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (i > 0) {
            out += ' ';
        }
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    if (bytes.size() > limit) {
        out += " ...";
    }
    return out;
}

// Only the low eight bits are shown, so 0x11B also reads "0x1B".
std::string HexByte(unsigned byte) {
    static const char* digits = "0123456789ABCDEF";
    return std::string("0x") + digits[byte >> 4 & 15] + digits[byte & 15];
}

std::string TraceHeader() {
    return "columns: offset in the stream (hex), bytes (hex), command, meaning";
}

std::string TraceLine(const Event& event, const std::string& answer, int codePage,
                      int international) {
    Described d = DescribeEvent(event);
    // With the default tables (both 0), DescribeEvent has already quoted the text. Otherwise it is
    // quoted again in the tables that are in force.
    if (event.kind == Kind::Text && (codePage != 0 || international != 0)) {
        d.meaning = QuotedText(event.bytes, codePage, international);
    }
    char offset[24];
    // The offset is always at least eight hex digits wide, so lines in a trace line up.
    std::snprintf(offset, sizeof offset, "%08zX", event.offset);
    std::string hex = HexBytes(event.bytes, 12);
    // Twelve bytes take 35 characters, or 39 with " ...". Padding to 40 lets the mnemonic column
    // start at the same place on every line.
    hex.resize(std::max<size_t>(hex.size(), 40), ' ');
    std::string mnemonic = d.mnemonic;
    mnemonic.resize(std::max<size_t>(mnemonic.size(), 14), ' ');
    return Clamp(std::string(offset) + "  " + hex + "  " + mnemonic + "  " + d.meaning + answer);
}
