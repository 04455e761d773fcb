// SPDX-License-Identifier: MIT
// The pL pH commands (GS ( x, FS ( x, ESC ( x, and GS 8 L with its four-byte count): one
// dispatcher for all of them, and for each family a table of its functions.
#include "tools/virtual_printer/escpos/command_table.h"

#include <span>
#include <string>

namespace {

// Marks a function whose match needs no symbol byte, and a family that has none.
constexpr int kNone = -1;

// `cn` must be equal (kNone against kNone), and the function byte must lie within `low`-`high`,
// both ends included.
struct Function {
    int cn; // the symbol (GS ( k) or kNone
    unsigned low, high;
    Kind kind;
};

struct Family {
    unsigned char prefix, letter;
    Kind kind;   // of a function not in `functions`
    int cnAt;    // where the symbol byte is, counted from the data's start; kNone if none
    size_t fnAt; // where the function byte is
    std::span<const Function> functions;
};

// GS ( L and GS 8 L. Functions 0-4 are the same as 48-52.
constexpr Function kGraphics[] = {
    {kNone, 0, 0, Kind::GraphicsQuery},
    {kNone, 1, 1, Kind::GraphicsDensity},
    {kNone, 2, 2, Kind::GraphicsPrint},
    {kNone, 3, 4, Kind::GraphicsQuery},
    {kNone, 48, 48, Kind::GraphicsQuery},
    {kNone, 49, 49, Kind::GraphicsDensity},
    {kNone, 50, 50, Kind::GraphicsPrint},
    {kNone, 51, 52, Kind::GraphicsQuery},
    {kNone, 64, 64, Kind::GraphicsQuery},
    {kNone, 65, 66, Kind::NvGraphicsDelete},
    {kNone, 67, 68, Kind::NvGraphicsDefine},
    {kNone, 69, 69, Kind::NvGraphicsPrint},
    {kNone, 80, 80, Kind::GraphicsQuery},
    {kNone, 81, 82, Kind::DownloadGraphicsDelete},
    {kNone, 83, 84, Kind::DownloadGraphicsDefine},
    {kNone, 85, 85, Kind::DownloadGraphicsPrint},
    {kNone, 112, 112, Kind::GraphicsStoreRaster},
    {kNone, 113, 113, Kind::GraphicsStoreColumn},
};

// GS ( k: cn 48 PDF417, 49 QR code.
constexpr Function kSymbols[] = {
    {49, 65, 65, Kind::QrModel},       {49, 67, 67, Kind::QrModuleSize},
    {49, 69, 69, Kind::QrErrorLevel},  {49, 80, 80, Kind::QrStore},
    {49, 81, 81, Kind::QrPrint},       {49, 82, 82, Kind::QrSize},
    {48, 65, 70, Kind::Pdf417Setting}, {48, 80, 80, Kind::Pdf417Store},
    {48, 81, 81, Kind::Pdf417Print},   {48, 82, 82, Kind::Pdf417Size},
};

// A family is found by bytes 0 and 2 only, so GS ( L and GS 8 L share the 'L' entry. Families with
// no function table give their `kind` for every function.
constexpr Family kFamilies[] = {
    {0x1D, 'A', Kind::SelfTest, kNone, 0, {}},
    {0x1D, 'C', Kind::NvUserMemory, kNone, 0, {}},
    {0x1D, 'D', Kind::RealTimeSwitch, kNone, 0, {}},
    {0x1D, 'E', Kind::UserSetup, kNone, 0, {}},
    {0x1D, 'H', Kind::ResponseRequest, kNone, 0, {}},
    {0x1D, 'K', Kind::PrintControl, kNone, 0, {}},
    {0x1D, 'L', Kind::GraphicsOther, kNone, 1, kGraphics},
    {0x1D, 'M', Kind::CustomValues, kNone, 0, {}},
    {0x1D, 'N', Kind::CharacterEffects, kNone, 0, {}},
    {0x1D, 'P', Kind::PageModeControl, kNone, 0, {}},
    {0x1D, 'Q', Kind::GraphicsControl, kNone, 0, {}},
    {0x1D, 'k', Kind::SymbolOther, 0, 1, kSymbols},
    {0x1C, 'A', Kind::KanjiFont, kNone, 0, {}},
    {0x1C, 'C', Kind::CharacterEncoding, kNone, 0, {}},
    {0x1C, 'E', Kind::ReceiptEnhancement, kNone, 0, {}},
    {0x1C, 'L', Kind::LabelPaper, kNone, 0, {}},
    {0x1B, 'A', Kind::Beeper, kNone, 0, {}},
    {0x1B, 'Y', Kind::BatchPrint, kNone, 0, {}},
};

// Reads the byte as unsigned so that values above 0x7F compare correctly.
unsigned At(std::string_view bytes, size_t i) {
    return static_cast<unsigned char>(bytes[i]);
}

// `dataAt` is the offset of the first byte after the length. For GS ( k with data 49 81, cn = 49
// and fn = 81, which gives QrPrint. A missing function byte, or a pair that no entry matches,
// gives the family's own kind.
Kind FunctionKind(const Family& family, std::string_view bytes, size_t dataAt) {
    const size_t fnAt = dataAt + family.fnAt;
    if (family.functions.empty() || fnAt >= bytes.size()) {
        return family.kind;
    }
    const int cn = family.cnAt == kNone ? kNone : static_cast<int>(At(bytes, dataAt));
    const unsigned fn = At(bytes, fnAt);
    for (const Function& function : family.functions) {
        if (function.cn == cn && fn >= function.low && fn <= function.high) {
            return function.kind;
        }
    }
    return family.kind;
}

} // namespace

// `row.size` is passed as the offset of the data. A block command with fewer than three bytes, or
// with a prefix and letter pair in no family, is UnknownFunction.
Kind KindOf(const Row& row, std::string_view bytes) {
    if (!row.block) {
        return row.kind;
    }
    if (bytes.size() < 3) {
        return Kind::UnknownFunction;
    }
    for (const Family& family : kFamilies) {
        if (family.prefix == At(bytes, 0) && family.letter == At(bytes, 2)) {
            return FunctionKind(family, bytes, row.size);
        }
    }
    return Kind::UnknownFunction;
}

// Bytes 1D 28 6B give "GS ( k". A letter outside 0x21-0x7E is shown in hex: 0x0A gives "GS (
// 0x0A". Any prefix other than 1D or 1C is shown as "ESC".
std::string BlockName(std::string_view bytes) {
    if (bytes.size() < 3) {
        return "?";
    }
    const unsigned prefix = At(bytes, 0);
    std::string name = prefix == 0x1D ? "GS " : prefix == 0x1C ? "FS " : "ESC ";
    name += bytes[1];
    name += ' ';
    const unsigned letter = At(bytes, 2);
    if (letter > 0x20 && letter < 0x7F) {
        name += static_cast<char>(letter);
    } else {
        static const char* digits = "0123456789ABCDEF";
        name += std::string("0x") + digits[letter >> 4] + digits[letter & 15];
    }
    return name;
}
