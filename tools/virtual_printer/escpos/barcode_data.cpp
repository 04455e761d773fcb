// SPDX-License-Identifier: MIT
#include "tools/virtual_printer/escpos/barcode_data.h"

#include <algorithm>
#include <array>

namespace {

constexpr char kGroupSeparator = 0x1D;

// Decoding state for CODE128 data, fed by Code128 one selector or byte at a time. `set` is still 0
// at the start, but Code128 only calls in after a leading {A, {B or {C, so a set is always chosen
// before the first character.
struct Code128Reader {
    BarcodeContent content;
    char set = 0;       // 'A', 'B' or 'C'
    bool shift = false; // the next character is in the other of A and B
    bool fnc4 = false;  // the next character is an extended one

    // `code` is the byte after a '{'. `first` is true only for an FNC1 that nothing but set
    // selectors precede, so "{B{1..." marks a GS1 symbol while "{Bx{1" puts a GS into the text.
    void Selector(char code, bool first) {
        switch (code) {
        case 'A':
        case 'B':
        case 'C':
            set = code;
            break;
        case 'S':
            // A shift applies only in sets A and B, so {S in set C leaves `shift` false and does
            // nothing.
            shift = set != 'C';
            break;
        case '1':
            if (first) {
                content.gs1 = true;
            } else {
                content.text += kGroupSeparator;
                content.fnc1Inside = true;
            }
            break;
        case '4':
            fnc4 = true;
            break;
        // "{{" stands for a literal '{' byte, read in the current set like any other character.
        case '{':
            Character('{');
            break;
        default: // FNC2, FNC3: no data
            break;
        }
    }

    // Set C turns one byte into two decimal digits: byte 7 becomes "07" and byte 42 becomes "42".
    // Any byte above 99 is an error.
    void Character(unsigned char byte) {
        if (set == 'C' && !shift) {
            if (byte > 99) {
                content.error = "code set C takes bytes 0-99";
                return;
            }
            content.text += static_cast<char>('0' + byte / 10);
            content.text += static_cast<char>('0' + byte % 10);
            return;
        }
        // After {S the byte is read in the other of A and B: with set A and a shift it is checked
        // against B.
        const char inSet = shift ? (set == 'A' ? 'B' : 'A') : set;
        // Set A holds 0x00-0x5F and set B holds 0x20-0x7F. Code128's loop stops at the first
        // recorded error.
        if ((inSet == 'A' && byte > 0x5F) || (inSet == 'B' && (byte < 0x20 || byte > 0x7F))) {
            content.error = std::string("a byte that code set ") + inSet + " does not have";
        }
        // FNC4 sets the high bit, so 'A' (0x41) becomes 0xC1. Shift and FNC4 each last for one
        // character and are cleared here.
        content.text += static_cast<char>(fnc4 ? byte | 0x80 : byte);
        shift = false;
        fnc4 = false;
    }
};

// Each "{x" pair goes to Selector and every other byte goes to Character. A '{' in the last
// position has no code after it, so it is read as a character.
BarcodeContent Code128(std::string_view data) {
    Code128Reader reader;
    if (data.size() < 2 || data[0] != '{' || data[1] < 'A' || data[1] > 'C') {
        reader.content.error = "CODE128 data begins with {A, {B or {C";
        return reader.content;
    }
    bool first = true;
    for (size_t i = 0; i < data.size() && reader.content.error.empty(); ++i) {
        if (data[i] == '{' && i + 1 < data.size()) {
            const bool selector = data[i + 1] >= 'A' && data[i + 1] <= 'C';
            reader.Selector(data[++i], first && !selector);
            // `first` stays true only across leading set selectors. In "{B{1{1" the first FNC1
            // sets gs1 and turns `first` off, so the second one adds a GS.
            first = first && selector;
        } else {
            reader.Character(static_cast<unsigned char>(data[i]));
            first = false;
        }
    }
    return reader.content;
}

// The GS1 application identifiers by their first two digits: how many digits the identifier
// has, and how long its data is when that length is fixed (0: variable, ended by FNC1).
struct AiShape {
    int digits;
    int fixedData;
};

// The caller must pass at least two characters, the first two being digits, which are read as
// 0-99: "01" gives {2, 14} and "310" gives n = 31, so {4, 6}.
AiShape ShapeOf(std::string_view ai2) {
    const int n = (ai2[0] - '0') * 10 + (ai2[1] - '0');
    struct Range {
        int low, high;
        AiShape shape;
    };
    static constexpr Range kShapes[] = {
        {0, 0, {2, 18}},  {1, 2, {2, 14}},  {3, 3, {2, 14}},  {4, 4, {2, 16}},  {10, 10, {2, 0}},
        {11, 19, {2, 6}}, {20, 20, {2, 2}}, {21, 22, {2, 0}}, {23, 29, {3, 0}}, {30, 30, {2, 0}},
        {31, 36, {4, 6}}, {37, 37, {2, 0}}, {38, 39, {4, 0}}, {40, 40, {3, 0}}, {41, 41, {3, 13}},
        {42, 42, {3, 0}}, {43, 69, {4, 0}}, {70, 70, {4, 0}}, {71, 71, {3, 0}}, {72, 89, {4, 0}},
        {90, 99, {2, 0}},
    };
    // The ranges do not overlap, so the first match is the only one. Numbers 5-9 are in no range
    // and get the fallback below: two digits and variable data.
    for (const Range& range : kShapes) {
        if (n >= range.low && n <= range.high) {
            return range.shape;
        }
    }
    return {2, 0};
}

// Empty text counts as not all digits, so an empty identifier is rejected.
bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Splits one field (the text between two FNC1) into its identifiers and their data.
bool SplitField(std::string_view field, BarcodeContent& content) {
    // Each pass takes one identifier and its data off the front of the field. A fixed-length field
    // is followed directly by the next identifier, with no FNC1 between them.
    while (!field.empty()) {
        if (field.size() < 2 || !AllDigits(field.substr(0, 2))) {
            return false;
        }
        const AiShape shape = ShapeOf(field);
        const size_t digits = static_cast<size_t>(shape.digits);
        // An identifier with no data after it is rejected.
        if (field.size() <= digits || !AllDigits(field.substr(0, digits))) {
            return false;
        }
        // Fixed-length data takes at most `fixedData` characters and leaves the rest for the next
        // identifier. Variable-length data takes everything up to the end of the field.
        const size_t length = shape.fixedData > 0
                                  ? std::min(field.size() - digits, size_t(shape.fixedData))
                                  : field.size() - digits;
        content.gs1Fields.push_back(
            {std::string(field.substr(0, digits)), std::string(field.substr(digits, length))});
        field.remove_prefix(digits + length);
    }
    return true;
}

// GS1-128: "(01)09501101530003(10)AB" or "0109501101530003{110AB" (a leading "{1" allowed).
BarcodeContent Gs1(std::string_view data) {
    BarcodeContent content;
    content.gs1 = true;
    bool ok = true;
    // Each pass needs '(' at the front and a ')' before the next '('; the data runs up to that '('
    // or to the end. For "(01)09501101530003(10)AB": close = 3, next = 18, so "01" gets the 14
    // characters from offset 4.
    if (!data.empty() && data[0] == '(') {
        while (ok && !data.empty()) {
            const size_t close = data.find(')');
            // The search starts at 1 so that it skips this field's own '('.
            const size_t next = data.find('(', 1);
            ok = data[0] == '(' && close != std::string_view::npos && close < next &&
                 AllDigits(data.substr(1, close - 1));
            if (ok) {
                const size_t end = next == std::string_view::npos ? data.size() : next;
                content.gs1Fields.push_back({std::string(data.substr(1, close - 1)),
                                             std::string(data.substr(close + 1, end - close - 1))});
                data.remove_prefix(end);
            }
        }
    } else {
        while (ok && !data.empty()) {
            // A leading "{1" yields an empty first field, which SplitField accepts with no fields
            // added, so the leading "{1" is allowed. A trailing "{1" empties `data` and ends the
            // loop.
            const size_t fnc1 = data.find("{1");
            ok = SplitField(data.substr(0, fnc1), content);
            data.remove_prefix(fnc1 == std::string_view::npos ? data.size() : fnc1 + 2);
        }
    }
    if (!ok || content.gs1Fields.empty()) {
        content.error = "GS1 data is application identifiers and their data";
        // Partial fields are dropped, so an error never comes with half the fields.
        content.gs1Fields.clear();
        return content;
    }
    for (size_t i = 0; i < content.gs1Fields.size(); ++i) {
        const auto& [ai, value] = content.gs1Fields[i];
        content.text += ai + value;
        // The text is rebuilt as an element string. (01,…)(10,AB) gives "0109501101530003" then
        // "10AB" with no GS, because 01 is fixed-length; the order (10,AB)(01,…) gives "10AB",
        // then a GS, then "01…".
        if (i + 1 < content.gs1Fields.size() && ShapeOf(ai).fixedData == 0) {
            content.text += kGroupSeparator; // a field of no fixed length ends with FNC1
        }
    }
    return content;
}

} // namespace

// Both numberings map onto the same values: 0 and 65 both give UPC-A, 73 gives Code128 (index 8)
// and 79 gives Code128Auto. Every other value is Unknown.
Symbology SymbologyOf(unsigned m) {
    if (m <= 6) {
        return static_cast<Symbology>(m);
    }
    if (m >= 65 && m <= 79) {
        return static_cast<Symbology>(m - 65);
    }
    return Symbology::Unknown;
}

const char* SymbologyName(Symbology symbology) {
    static const std::array<const char*, 16> names{"UPC-A",
                                                   "UPC-E",
                                                   "EAN-13",
                                                   "EAN-8",
                                                   "CODE39",
                                                   "ITF",
                                                   "CODABAR",
                                                   "CODE93",
                                                   "CODE128",
                                                   "GS1-128",
                                                   "GS1 DataBar",
                                                   "GS1 DataBar Truncated",
                                                   "GS1 DataBar Limited",
                                                   "GS1 DataBar Expanded",
                                                   "CODE128 (auto)",
                                                   "barcode"};
    // The index follows the enum order, so Unknown (15) gives "barcode". The list must stay in
    // step with the enum's 16 values.
    return names[static_cast<size_t>(symbology)];
}

// Only CODE128, GS1-128 and DataBar Expanded are parsed; Code128Auto and the rest are copied as
// they are, with only empty data flagged.
BarcodeContent ContentOf(Symbology symbology, std::string_view data) {
    switch (symbology) {
    case Symbology::Code128:
        return Code128(data);
    case Symbology::Gs1_128:
    case Symbology::DataBarExpanded:
        return Gs1(data);
    default:
        BarcodeContent content;
        content.text = std::string(data);
        if (data.empty()) {
            content.error = "no data";
        }
        return content;
    }
}
