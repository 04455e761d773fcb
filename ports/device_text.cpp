// SPDX-License-Identifier: MIT
#include "ports/device_text.h"

#include <algorithm>
#include <array>

namespace {

// The length of the valid UTF-8 sequence at text[at], with its code point in `point`; 0 for an
// invalid, truncated, overlong or surrogate sequence.
size_t Utf8Length(std::string_view text, size_t at, char32_t& point) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // Bytes 0x80 to 0xBF only continue a sequence and bytes from 0xF8 up start none, so both give
    // length 0.
    const size_t length = lead < 0x80   ? 1
                          : lead < 0xC0 ? 0
                          : lead < 0xE0 ? 2
                          : lead < 0xF0 ? 3
                          : lead < 0xF8 ? 4
                                        : 0;
    // The mask keeps the payload bits of the lead: 0x7F >> 2 is 0x1F for 110xxxxx, 0x0F for a
    // three-byte lead and 0x07 for a four-byte one.
    point = length <= 1 ? lead : lead & (0x7Fu >> length);
    for (size_t k = 1; k < length; ++k) {
        // A byte past the end reads as 0, which fails the continuation test, so a truncated
        // sequence gives 0 without reading beyond the text.
        const auto next = at + k < text.size() ? static_cast<unsigned char>(text[at + k]) : 0u;
        if ((next & 0xC0u) != 0x80u) {
            return 0;
        }
        point = (point << 6) | (next & 0x3Fu);
    }
    // The least code point each length may carry: C0 80 decodes to 0, below 0x80, and E0 80 80 to
    // 0, below 0x800, so overlong forms give 0.
    static constexpr std::array<char32_t, 5> kLeast{0, 0, 0x80, 0x800, 0x10000};
    const bool surrogate = point >= 0xD800 && point <= 0xDFFF;
    return point >= kLeast[length] && point <= 0x10FFFF && !surrogate ? length : 0;
}

// Characters that would break the line or reorder the text around them in a list.
bool ShownAsSpace(char32_t point) {
    return point <= 0x20 || (point >= 0x7F && point <= 0x9F) || point == 0x2028 ||
           point == 0x2029 || point == 0x200E || point == 0x200F || point == 0xFEFF ||
           (point >= 0x202A && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069);
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char a, char b) { return LowerAscii(a) == LowerAscii(b); });
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && StartsWithIgnoringCase(a, b);
}

} // namespace

std::string_view TrimAscii(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string OneLineText(std::string_view raw, size_t maxChars) {
    std::string out;
    size_t chars = 0;
    bool spaceDue = false;
    // An invalid byte gives length 0, so the loop steps one byte and that byte alone becomes one
    // U+FFFD.
    for (size_t at = 0, length = 0; at < raw.size(); at += std::max<size_t>(length, 1)) {
        char32_t point = 0;
        length = Utf8Length(raw, at, point);
        if (length != 0 && ShownAsSpace(point)) {
            // A space is only remembered, and only after visible text, so leading and trailing
            // runs vanish and each inner run becomes one space.
            spaceDue = !out.empty();
            continue;
        }
        // Cuts when the pending space plus the next character would pass maxChars: with maxChars
        // 3, "abcd" gives "abc…" and "ab cd" gives "ab…"; the ellipsis comes on top.
        if (chars + (spaceDue ? 1 : 0) >= maxChars) {
            return out + "\u2026";
        }
        out += spaceDue ? " " : "";
        chars += spaceDue ? 2 : 1;
        spaceDue = false;
        out += length != 0 ? raw.substr(at, length) : "\ufffd";
    }
    return out;
}

Ieee1284Names ParseIeee1284Id(std::string_view deviceId) {
    Ieee1284Names names;
    while (!deviceId.empty()) {
        const size_t end = deviceId.find(';');
        const std::string_view field = deviceId.substr(0, end);
        // The last field needs no trailing semicolon; once none is left the rest is taken and the
        // loop ends.
        deviceId = end == std::string_view::npos ? std::string_view() : deviceId.substr(end + 1);
        const size_t colon = field.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        const std::string_view key = TrimAscii(field.substr(0, colon));
        const std::string_view value = TrimAscii(field.substr(colon + 1));
        if (EqualsIgnoringCase(key, "MFG") || EqualsIgnoringCase(key, "MANUFACTURER")) {
            // An empty value leaves the name empty, so a later field with the same meaning can
            // still fill it.
            names.manufacturer = names.manufacturer.empty() ? value : names.manufacturer;
        } else if (EqualsIgnoringCase(key, "MDL") || EqualsIgnoringCase(key, "MODEL")) {
            names.model = names.model.empty() ? value : names.model;
        }
    }
    return names;
}

std::string MakerAndModel(std::string_view maker, std::string_view model, size_t maxChars) {
    const std::string cleanMaker = OneLineText(maker, maxChars);
    const std::string cleanModel = OneLineText(model, maxChars);
    // A model that begins with the cleaned maker, ignoring ASCII case, is returned alone, so
    // "EPSON" and "Epson TM-T20II" give "Epson TM-T20II"; an empty maker also gives the model
    // alone.
    if (cleanMaker.empty() || StartsWithIgnoringCase(cleanModel, cleanMaker)) {
        return cleanModel;
    }
    return cleanModel.empty() ? cleanMaker : cleanMaker + " " + cleanModel;
}

std::string EscapedControls(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\t' || c == '\n' || c == '\r') {
            out += c == '\t' ? "\\t" : c == '\n' ? "\\n" : "\\r";
        } else if (byte < 0x20 || byte == 0x7F) {
            static constexpr char kHex[] = "0123456789abcdef";
            // The byte's high and low nibble pick the two digits: ESC, 0x1B, becomes "\x1b".
            out += std::string("\\x") + kHex[byte >> 4] + kHex[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}
