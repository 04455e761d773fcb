// SPDX-License-Identifier: MIT
#include "tools/virtual_printer/escpos/trace_format.h"

#include "tools/virtual_printer/escpos/cp437.h"

#include <cstdio>

namespace {

unsigned Byte(const Bytes& bytes, size_t index) {
    return static_cast<unsigned char>(bytes.at(index));
}

std::string Number(const Bytes& bytes, size_t index) {
    return std::to_string(Byte(bytes, index));
}

std::string PrintModeMeaning(unsigned n) {
    std::string meaning = (n & 0x01) ? "font B" : "font A";
    const std::pair<unsigned, const char*> flags[] = {
        {0x08, "bold"}, {0x10, "double height"}, {0x20, "double width"}, {0x80, "underline"}};
    for (auto [bit, name] : flags) {
        if (n & bit) {
            meaning += std::string(", ") + name;
        }
    }
    return meaning;
}

std::string CutMeaning(const Bytes& bytes) {
    const unsigned m = Byte(bytes, 2);
    if (m == 'A' || m == 'B') {
        return "feed to the cutter plus " + Number(bytes, 3) + " dots, " +
               (m == 'A' ? "full cut" : "partial cut");
    }
    return (m == 0 || m == '0') ? "full cut" : "partial cut";
}

std::string QuotedText(const Bytes& bytes) {
    std::string text = "\"";
    for (size_t i = 0; i < bytes.size() && i < kShownText; ++i) {
        text += Cp437ToUtf8(static_cast<unsigned char>(bytes[i]));
    }
    text += bytes.size() > kShownText ? "\"\u2026" : "\"";
    return text + " (" + std::to_string(bytes.size()) + " chars)";
}

Described DescribeSetting(const Event& e) {
    const Bytes& b = e.bytes;
    switch (e.kind) {
    case Kind::Initialise:
        return {"ESC @", "initialise printer"};
    case Kind::Unidirectional:
        return {"ESC U " + Number(b, 2),
                (Byte(b, 2) & 1) ? "unidirectional printing on" : "unidirectional printing off"};
    case Kind::LineSpacing:
        return {"ESC 3 " + Number(b, 2), "line spacing " + Number(b, 2) + " dots"};
    case Kind::PrintMode:
        return {"ESC ! " + Number(b, 2), "print mode: " + PrintModeMeaning(Byte(b, 2))};
    default:
        return {"?", "?"};
    }
}

Described DescribeVendor(const Event& e) {
    const Bytes& b = e.bytes;
    switch (e.kind) {
    case Kind::VendorPrintH:
        return {"vendor", "vendor-specific: Print H"};
    case Kind::VendorSetT:
        return {"vendor", "vendor-specific: Set T = " + HexBytes(b.substr(3, 1), 1) +
                              ", additional byte " + HexBytes(b.substr(8, 1), 1)};
    case Kind::VendorSetSmallT:
        return {"vendor", "vendor-specific: Set t = " + HexBytes(b.substr(4, 1), 1)};
    default:
        return {"?", "?"};
    }
}

} // namespace

Described DescribeEvent(const Event& e) {
    const Bytes& b = e.bytes;
    switch (e.kind) {
    case Kind::Text:
        return {"text", QuotedText(b)};
    case Kind::FeedLines:
        return {"ESC d " + Number(b, 2), "print and feed " + Number(b, 2) + " lines"};
    case Kind::DrawerPulse:
        return {"ESC p " + Number(b, 2) + " " + Number(b, 3) + " " + Number(b, 4),
                std::string("drawer pulse on pin ") + ((Byte(b, 2) & 1) ? "5" : "2") + ", on " +
                    std::to_string(Byte(b, 3) * 2) + " ms, off " + std::to_string(Byte(b, 4) * 2) +
                    " ms"};
    case Kind::Cut:
        return {"GS V " + Number(b, 2) + (b.size() > 3 ? " " + Number(b, 3) : std::string()),
                CutMeaning(b)};
    case Kind::LineFeed:
        return {"LF", "print and line feed"};
    case Kind::CarriageReturn:
        return {"CR", "carriage return"};
    case Kind::VendorPrintH:
    case Kind::VendorSetT:
    case Kind::VendorSetSmallT:
        return DescribeVendor(e);
    case Kind::Unknown:
        return {"?", "unknown command"};
    case Kind::Truncated:
        return {"truncated", "command cut short by the end of the stream"};
    default:
        return DescribeSetting(e);
    }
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

std::string TraceHeader() {
    return "columns: offset in the stream (hex), bytes (hex), command, meaning";
}

std::string TraceLine(const Event& event) {
    const Described d = DescribeEvent(event);
    char offset[24];
    std::snprintf(offset, sizeof offset, "%08zX", event.offset);
    std::string hex = HexBytes(event.bytes, 12);
    hex.resize(std::max<size_t>(hex.size(), 40), ' ');
    std::string mnemonic = d.mnemonic;
    mnemonic.resize(std::max<size_t>(mnemonic.size(), 14), ' ');
    return std::string(offset) + "  " + hex + "  " + mnemonic + "  " + d.meaning;
}
