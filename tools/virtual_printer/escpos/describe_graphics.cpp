// SPDX-License-Identifier: MIT
// Meanings of the images, barcodes, 2D codes, page mode and the other pL pH blocks.
#include "tools/virtual_printer/escpos/describe.h"

#include <array>

namespace {

const char* kTimes = "\u00d7";

// Joins two decimals with kTimes, so Dots(384, 100) gives "384×100 dots".
std::string Dots(unsigned width, unsigned height) {
    return Decimal(width) + kTimes + Decimal(height) + " dots";
}

// How many bytes of data a block or counted command carries, whether kept or not.
std::string DataBytes(const Event& e, size_t from) {
    // Counts from `from` to Length(), or gives 0 when the event is no longer than `from`, so the
    // subtraction never wraps. A Length() of 20 counted from 8 gives "12 bytes".
    const size_t length = e.Length();
    return Decimal(static_cast<unsigned>(length > from ? length - from : 0)) + " bytes";
}

// `bytes` after its first `n`, or nothing if it is shorter.
std::string_view After(std::string_view bytes, size_t n) {
    // An `n` equal to the size also gives an empty view, so callers can drop a fixed prefix
    // without checking the length first.
    return n < bytes.size() ? bytes.substr(n) : std::string_view();
}

const char* ScaleName(unsigned mode) {
    // Only the low two bits choose, so any mode byte maps to a name: bit 0 doubles the width, bit
    // 1 the height, and both give "quadruple".
    static const std::array<const char*, 4> names{"normal", "double width", "double height",
                                                  "quadruple"};
    return names[mode & 3];
}

std::string ColumnImageMeaning(const Event& e) {
    // In ESC * m nL nH, byte 2 is m and bytes 3-4 are the width. m 33 with a width of 200 gives
    // "column image, 24-dot double density, 200 dots wide"; m 0 gives 8-dot single density.
    const unsigned m = e.Param(2);
    const std::string form = m >= 32 ? "24-dot" : "8-dot";
    const std::string density = (m & 1) ? "double density" : "single density";
    return "column image, " + form + " " + density + ", " + Decimal(e.Word(3)) + " dots wide";
}

// An empty mnemonic asks for the usual name and parameters; GS v 0 and GS Q 0 give a fixed
// mnemonic instead.
Described Images(const Event& e) {
    switch (e.kind) {
    case Kind::ColumnImage:
        return {"", ColumnImageMeaning(e)};
    case Kind::RasterImage:
        // In GS v 0 m xL xH yL yH the width counts bytes, so a width word of 48 and a height word
        // of 100 read as "raster image 384×100 dots".
        return {"GS v 0",
                "raster image " + Dots(e.Word(4) * 8, e.Word(6)) + ", " + ScaleName(e.Digit(3))};
    case Kind::DefineDownloadImage:
        // GS * x y counts both sides in units of 8 dots, so x 4 and y 2 give 32×16 dots.
        return {"", "define the downloaded image, " + Dots(e.Param(2) * 8, e.Param(3) * 8)};
    case Kind::PrintDownloadImage:
        return {"", std::string("print the downloaded image, ") + ScaleName(e.Digit(2))};
    case Kind::PrintNvImage:
        return {"", "print NV image " + Decimal(e.Param(2)) + ", " + ScaleName(e.Digit(3))};
    case Kind::DefineNvImages:
        return {"", "define " + Decimal(e.Param(2)) + " NV images"};
    case Kind::VariableImage:
        return {"GS Q 0", "variable-height image, " + Decimal(e.Word(4)) + " by " +
                              Decimal(e.Word(6)) + " bytes, " + ScaleName(e.Digit(3))};
    case Kind::BmpGraphicsDefine:
        // A byte 3 of 'C' selects NV, any other value download; bytes 5 and 6 are shown as the two
        // key characters.
        return {"", std::string(e.Param(3) == 'C' ? "NV" : "download") +
                        " graphics from a BMP file, key \"" +
                        std::string(1, static_cast<char>(e.Param(5))) +
                        std::string(1, static_cast<char>(e.Param(6))) + "\""};
    default:
        return {};
    }
}

// GS ( L and GS 8 L: the function's bytes start at the data.
Described Graphics(const Event& e) {
    // d is where the function's bytes start: d + 1 holds the function number, and keys and sizes
    // are read at fixed offsets from it.
    const size_t d = e.dataAt;
    // The key and size strings are built before the switch for every kind; each case uses only the
    // ones that fit its own layout.
    const std::string key = std::string("key \"") + static_cast<char>(e.Param(d + 2)) +
                            static_cast<char>(e.Param(d + 3)) + "\"";
    // Defining functions read their key one byte later (d + 3 and d + 4) than printing ones, with
    // the width and height words at d + 6 and d + 8.
    const std::string defineKey = std::string("key \"") + static_cast<char>(e.Param(d + 3)) +
                                  static_cast<char>(e.Param(d + 4)) + "\"";
    const std::string size = Dots(e.Word(d + 6), e.Word(d + 8));
    switch (e.kind) {
    case Kind::GraphicsDensity:
        return {"", "graphics dot density"};
    case Kind::GraphicsPrint:
        return {"", "print the graphics buffer"};
    case Kind::GraphicsStoreRaster:
        return {"", "store raster graphics " + size};
    case Kind::GraphicsStoreColumn:
        return {"", "store column graphics " + size};
    case Kind::NvGraphicsDefine:
        return {"", "define NV graphics " + defineKey + ", " + size};
    case Kind::NvGraphicsPrint:
        return {"", "print NV graphics " + key};
    case Kind::NvGraphicsDelete:
        return {"", "delete NV graphics"};
    case Kind::DownloadGraphicsDefine:
        return {"", "define download graphics " + defineKey + ", " + size};
    case Kind::DownloadGraphicsPrint:
        return {"", "print download graphics " + key};
    case Kind::DownloadGraphicsDelete:
        return {"", "delete download graphics"};
    case Kind::GraphicsQuery:
        return {"", "transmit graphics capacity or keys"};
    case Kind::GraphicsOther:
        return {"", "graphics function " + Decimal(e.Param(d + 1)) + ", " + DataBytes(e, d)};
    default:
        return {};
    }
}

const char* BarcodeName(unsigned m) {
    static const std::array<const char*, 15> names{"UPC-A",
                                                   "UPC-E",
                                                   "EAN-13",
                                                   "EAN-8",
                                                   "CODE39",
                                                   "ITF",
                                                   "CODABAR",
                                                   "CODE93",
                                                   "CODE128",
                                                   "GS1-128",
                                                   "GS1 DataBar Omnidirectional",
                                                   "GS1 DataBar Truncated",
                                                   "GS1 DataBar Limited",
                                                   "GS1 DataBar Expanded",
                                                   "CODE128 (auto)"};
    // Values 0-6 index directly, and values from 65 up index from 0 again: 65 is UPC-A, 73 CODE128
    // and 79 CODE128 (auto). Values 7-64 wrap to a huge unsigned index and fall to "barcode", as
    // do values from 80 up.
    const unsigned index = m <= 6 ? m : m - 65;
    return index < names.size() ? names[index] : "barcode";
}

Described Barcodes(const Event& e) {
    switch (e.kind) {
    case Kind::Barcode:
        // In GS k m, byte 2 picks the symbology; the data is quoted and followed by its byte
        // count.
        return {"", std::string(BarcodeName(e.Param(2))) + " " + Quoted(e.Data()) + " (" +
                        Decimal(static_cast<unsigned>(e.Data().size())) + " bytes)"};
    case Kind::BarcodeHeight:
        return {"", "barcode height " + Decimal(e.Param(2)) + " dots"};
    case Kind::BarcodeWidth:
        return {"", "barcode module width " + Decimal(e.Param(2)) + " dots"};
    case Kind::BarcodeTextPosition: {
        static const std::array<const char*, 4> where{"none", "above", "below", "above and below"};
        // Only the low two bits choose the position, so every byte value gives one of the four.
        return {"", std::string("barcode readable text: ") + where[e.Digit(2) & 3]};
    }
    case Kind::BarcodeTextFont:
        return {"", std::string("barcode readable text in font ") + ((e.Digit(2) & 1) ? "B" : "A")};
    default:
        return {};
    }
}

// GS ( k: cn, fn, then the function's parameters.
Described Symbols(const Event& e) {
    // In GS ( k, d is cn, d + 1 is fn and d + 2 is the first parameter p, which most QR and PDF417
    // settings read.
    const size_t d = e.dataAt;
    const unsigned p = e.Param(d + 2);
    switch (e.kind) {
    case Kind::QrModel:
        // p 49 and 50 give models 1 and 2 by subtracting 48; 51 is shown as micro.
        return {"", "QR code: model " + (p == 51 ? std::string("micro") : Decimal(p - 48))};
    case Kind::QrModuleSize:
        return {"", "QR code: module " + Decimal(p) + " dots"};
    case Kind::QrErrorLevel: {
        static const std::array<const char*, 4> levels{"L", "M", "Q", "H"};
        // p 48 to 51 pick L, M, Q and H; the mask keeps any other value inside the table.
        return {"", std::string("QR code: error correction level ") + levels[(p - 48) & 3]};
    }
    case Kind::QrStore:
        // The bytes after cn, fn and m are both counted from d + 3, whether kept or not, and
        // quoted.
        return {"", "QR code: store " + DataBytes(e, d + 3) + " " + Quoted(After(e.Data(), 3))};
    case Kind::QrPrint:
        return {"", "QR code: print"};
    case Kind::QrSize:
        return {"", "QR code: transmit its size"};
    case Kind::Pdf417Setting: {
        static const std::array<const char*, 6> what{"columns",    "rows",        "module width",
                                                     "row height", "error level", "options"};
        // fn 65 to 70 name the six settings in order, so fn 67 gives "module width". The modulo
        // keeps every other fn value inside the table.
        return {"", std::string("PDF417: ") + what[(e.Param(d + 1) - 65) % 6] + " " + Decimal(p)};
    }
    case Kind::Pdf417Store:
        return {"", "PDF417: store " + DataBytes(e, d + 3) + " " + Quoted(After(e.Data(), 3))};
    case Kind::Pdf417Print:
        return {"", "PDF417: print"};
    case Kind::Pdf417Size:
        return {"", "PDF417: transmit its size"};
    case Kind::SymbolOther:
        return {"", "2D code " + Decimal(e.Param(d)) + ", function " + Decimal(e.Param(d + 1))};
    case Kind::Code2dType: {
        const unsigned n = e.Digit(2);
        return {"", n == 0   ? "2D code type PDF417"
                    : n == 1 ? "2D code type DataMatrix"
                             : "2D code type QR code"};
    }
    case Kind::Code2dPrint:
        // The data count starts at byte 7 of the command, whatever dataAt is.
        return {"", "print the 2D code: " + DataBytes(e, 7) + " " + Quoted(e.Data())};
    default:
        return {};
    }
}

Described Page(const Event& e) {
    switch (e.kind) {
    case Kind::PageMode:
        return {"", "page mode"};
    case Kind::StandardMode:
        return {"", "standard mode"};
    case Kind::PagePrint:
        return {"", "print the page"};
    case Kind::FormFeed:
        return {"FF", "print the page and return to standard mode"};
    case Kind::Cancel:
        return {"CAN", "clear the page"};
    case Kind::PageArea:
        // ESC W xL xH yL yH dxL dxH dyL dyH: the origin comes from the words at 2 and 4, and the
        // area's size from the words at 6 and 8.
        return {"ESC W", "page area at " + Decimal(e.Word(2)) + ", " + Decimal(e.Word(4)) + ", " +
                             Dots(e.Word(6), e.Word(8))};
    case Kind::PageDirection: {
        static const std::array<const char*, 4> ways{"left to right", "bottom to top",
                                                     "right to left", "top to bottom"};
        return {"", std::string("print direction ") + ways[e.Digit(2) & 3]};
    }
    case Kind::PageVertical:
        return {"GS $ " + Decimal(e.Word(2)), "vertical position " + Decimal(e.Word(2)) + " dots"};
    case Kind::PageRelativeVertical: {
        const unsigned n = e.Word(2);
        return {"GS \\ " + std::string(n & 0x8000 ? "-" : "") +
                    Decimal(n & 0x8000 ? 0x10000 - n : n),
                "move " + Decimal(n & 0x8000 ? 0x10000 - n : n) + " dots " +
                    (n & 0x8000 ? "up" : "down")};
    }
    default:
        return {};
    }
}

// The empty string for any other kind tells Blocks that the event is not one of these blocks.
std::string BlockWhat(Kind kind) {
    switch (kind) {
    case Kind::PrintControl:
        return "print control setting";
    case Kind::UserSetup:
        return "user setup";
    case Kind::RealTimeSwitch:
        return "real-time commands on or off";
    case Kind::ResponseRequest:
        return "response request";
    case Kind::NvUserMemory:
        return "NV user memory";
    case Kind::CustomValues:
        return "customised printer values";
    case Kind::CharacterEffects:
        return "character effects";
    case Kind::PageModeControl:
        return "page mode setting";
    case Kind::GraphicsControl:
        return "graphics setting";
    case Kind::KanjiFont:
        return "Kanji font";
    case Kind::CharacterEncoding:
        return "character encoding";
    case Kind::ReceiptEnhancement:
        return "receipt enhancement";
    case Kind::LabelPaper:
        return "label paper and black mark";
    case Kind::Beeper:
        return "beeper";
    case Kind::BatchPrint:
        return "batch print";
    case Kind::UnknownFunction:
        return "unknown function";
    default:
        return {};
    }
}

Described Blocks(const Event& e) {
    // SelfTest reads its mode from the byte after the data start: 1 is a hex dump, 3 a rolling
    // pattern, and any other value a plain self-test print.
    if (e.kind == Kind::SelfTest) {
        const unsigned m = e.Digit(e.dataAt + 1);
        return {"", m == 1   ? "self-test: hexadecimal dump"
                    : m == 3 ? "self-test: rolling pattern"
                             : "self-test print"};
    }
    const std::string what = BlockWhat(e.kind);
    if (what.empty()) {
        return {};
    }
    if (e.kind == Kind::UnknownFunction) {
        return {"", what + ", " + DataBytes(e, e.dataAt)};
    }
    // The first data byte is shown as the function number. The size is counted from the data
    // start, so the function byte is included.
    return {"", what + ", function " + Decimal(e.Param(e.dataAt)) + ", " + DataBytes(e, e.dataAt)};
}

} // namespace

// Tries each describer in turn and returns the first meaning found; each one returns {} for kinds
// outside its group.
Described DescribeGraphics(const Event& event) {
    return FirstOf({Images, Graphics, Barcodes, Symbols, Page, Blocks}, event);
}
