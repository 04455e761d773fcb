// SPDX-License-Identifier: MIT
#include "tools/virtual_printer/render/self_test.h"

#include "tools/virtual_printer/escpos/code_pages.h"

#include <algorithm>

namespace {

constexpr int kPatternLines = 8;

// Looks the number up in kCodePages; a number not listed shows as "table N", e.g. "table 99".
std::string CodePageName(int number) {
    for (const NumberedName& page : kCodePages) {
        if (page.number == number) {
            return page.name;
        }
    }
    return "table " + std::to_string(number);
}

// Space-separated keys in the map's sorted order, or "none" for an empty store.
std::string Keys(const std::map<std::string, DotImage>& store) {
    std::string keys;
    for (const auto& entry : store) {
        keys += (keys.empty() ? "" : " ") + entry.first;
    }
    return keys.empty() ? "none" : keys;
}

// Pads the name with spaces to 16 characters, always adding at least one, so the values line up:
// "Serial" gets 10 spaces, and a name of 16 or more gets one.
std::string Field(const std::string& name, const std::string& value) {
    std::string line = name;
    line.resize(std::max<size_t>(line.size() + 1, 16), ' ');
    return line + value;
}

} // namespace

std::vector<std::string> SelfTestLines(const PrinterModel& model, unsigned mode, int columns) {
    const Identity& who = model.Who();
    const Modes& m = model.CurrentModes();
    const SymbolSettings& s = model.Symbols();
    // Both tables are indexed with the setting masked by & 3, so any stored value picks one of the
    // four entries.
    static const char* const kLevels[] = {"L", "M", "Q", "H"};
    static const char* const kText[] = {"none", "above", "below", "above and below"};
    std::vector<std::string> lines = {
        "*** SELF-TEST ***",
        who.maker + " " + who.model,
        Field("Firmware", who.firmware.empty() ? "-" : who.firmware),
        Field("Serial", who.serial),
        Field("Print width", std::to_string(m.printWidth) + " dots, 203 dpi"),
        Field("Fonts", "A 12x24, B 9x17"),
        Field("Code page", std::to_string(m.codePage) + " " + CodePageName(m.codePage)),
        Field("Line spacing", std::to_string(m.lineSpacing) + " dots"),
        Field("Barcode", "height " + std::to_string(m.barcodeHeight) + ", module " +
                             std::to_string(m.barcodeWidth) + ", text " + kText[m.barcodeText & 3]),
        Field("QR code", "model " + std::to_string(s.qrModel) + ", module " +
                             std::to_string(s.qrModule) + ", level " + kLevels[s.qrLevel & 3]),
        Field("NV graphics", Keys(model.Graphics().nv)),
        Field("State", DescribeAbnormal(model.State())),
    };
    // Mode 3 adds kPatternLines lines of characters after the settings.
    if (mode == 3) {
        for (int line = 0; line < kPatternLines; ++line) {
            std::string pattern;
            for (int i = 0; i < columns; ++i) {
                pattern += static_cast<char>(0x21 + (line + i) % 94);
            }
            lines.push_back(pattern);
        }
    }
    lines.push_back("*** COMPLETED ***");
    // Every line, headings included, is cut to `columns` characters; shorter lines are kept as
    // they are, not padded.
    for (std::string& line : lines) {
        line.resize(std::min(line.size(), static_cast<size_t>(columns)));
    }
    return lines;
}
