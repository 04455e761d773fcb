// SPDX-License-Identifier: MIT
#pragma once

#include "commands/bytes.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// What a receipt printer makes of a stretch of its byte stream: a text run, or one command.
//
// For whoever draws or acts on the stream: switch on Event::kind; read the parameters with
// Param(i) (byte i of the command, counted from its first byte, so that Param(2) of "ESC a 1"
// is 1) and Word(i) (bytes i and i+1, low byte first); take a command's data (image bits,
// barcode text, a 2D code's contents) from Data(). A command whose data was over the decoder's
// limit has Flaw::Skipped: its data was counted past unread and only its first bytes are kept,
// so that it can still be named; draw a mark for it, never the data. The same holds for any
// kind: a flaw means "do not carry it out".
enum class Kind : uint16_t {
    // Text and the one-byte controls
    Text,           // printable bytes, 0x20-0x7E and 0x80-0xFF
    LineFeed,       // LF
    CarriageReturn, // CR
    HorizontalTab,  // HT
    FormFeed,       // FF: in page mode, print the page and return to standard mode
    Cancel,         // CAN: in page mode, clear the page
    // Text style
    PrintMode,     // ESC ! n: font, emphasis, double height and width, underline
    Emphasis,      // ESC E n
    DoubleStrike,  // ESC G n
    Underline,     // ESC - n: 0 off, 1 one dot, 2 two dots
    Reverse,       // GS B n: white on black
    UpsideDown,    // ESC { n
    Rotate90,      // ESC V n
    Font,          // ESC M n
    CharacterSize, // GS ! n: width (high nibble) and height (low nibble) 1 to 8 times
    RightSpacing,  // ESC SP n
    PrintColour,   // ESC r n
    Smoothing,     // GS b n
    // Layout and paper motion
    Justify,            // ESC a n: 0 left, 1 centre, 2 right
    DefaultLineSpacing, // ESC 2
    LineSpacing,        // ESC 3 n
    LeftMargin,         // GS L nL nH
    PrintAreaWidth,     // GS W nL nH
    AbsolutePosition,   // ESC $ nL nH
    RelativePosition,   // ESC \ nL nH (signed)
    TabStops,           // ESC D n1 ... NUL: Data() holds the stops
    FeedDots,           // ESC J n
    ReverseFeedDots,    // ESC K n
    FeedLines,          // ESC d n
    ReverseFeedLines,   // ESC e n
    MotionUnits,        // GS P x y
    LineStart,          // GS T n
    Unidirectional,     // ESC U n
    ReturnHome,         // ESC <
    // Characters
    CodePage,             // ESC t n
    International,        // ESC R n
    UserCharacters,       // ESC % n
    DefineUserCharacters, // ESC & y c1 c2 [x d1...d(y*x)]...: Data() holds the patterns
    CancelUserCharacter,  // ESC ? n
    KanjiMode,            // FS ! n
    KanjiOn,              // FS &
    KanjiUnderline,       // FS - n
    KanjiOff,             // FS .
    CancelUserKanji,      // FS ? c1 c2
    DefineUserKanji,      // FS 2 c1 c2 d1...d72
    KanjiCodeSystem,      // FS C n
    KanjiSpacing,         // FS S n1 n2
    KanjiQuadruple,       // FS W n
    // The printer
    Initialise,         // ESC @
    Cut,                // GS V m [n]
    LegacyCut,          // ESC i (full), ESC m (partial)
    DrawerPulse,        // ESC p m t1 t2
    SelectPeripheral,   // ESC = n
    PaperSettings,      // ESC c 0/1 n: paper type and layout
    PaperOutSensors,    // ESC c 3 n
    PaperStopSensors,   // ESC c 4 n
    PanelButtons,       // ESC c 5 n
    HeadControl,        // GS E n
    OnlineRecoveryWait, // GS z 0 t1 t2
    Macro,              // GS :
    RunMacro,           // GS ^ r t m
    PrintCounter,       // GS c
    MaintenanceCounter, // GS g 0/2 m nL nH
    Counter,            // GS C 0/1/2 ... and GS C ; sa ; sb ; sn ; sr ; sc ;
    NvUserMemoryWrite,  // FS g 1 m a1 a2 a3 a4 nL nH d...
    NvUserMemoryRead,   // FS g 2 m a1 a2 a3 a4 nL nH
    // Status and identity
    RealTimeStatus,    // DLE EOT n [a]
    RealTimeRequest,   // DLE ENQ n
    RealTimePulse,     // DLE DC4 1 m t
    RealTimePowerOff,  // DLE DC4 2 1 8
    RealTimeBuzzer,    // DLE DC4 3 a n r t
    RealTimeSend,      // DLE DC4 7 m
    RealTimeClear,     // DLE DC4 8 1 3 20 1 6 2 8
    TransmitStatus,    // GS r n
    PrinterId,         // GS I n
    AutoStatusBack,    // GS a n
    InkStatusBack,     // GS j n
    PeripheralStatus,  // ESC u n
    PaperSensorStatus, // ESC v
    // Images
    ColumnImage,            // ESC * m nL nH d...
    RasterImage,            // GS v 0 m xL xH yL yH d...
    DefineDownloadImage,    // GS * x y d...
    PrintDownloadImage,     // GS / m
    PrintNvImage,           // FS p n m
    DefineNvImages,         // FS q n [xL xH yL yH d...]...: n images of x * 8 by y * 8 dots
    VariableImage,          // GS Q 0 m xL xH yL yH d...: x * y data bytes
    BmpGraphicsDefine,      // GS D m fn a kc1 kc2 b c, then a Windows BMP file
    GraphicsDensity,        // GS ( L / GS 8 L fn 49
    GraphicsPrint,          // fn 50: print the graphics buffer
    GraphicsStoreRaster,    // fn 112
    GraphicsStoreColumn,    // fn 113
    NvGraphicsDefine,       // fn 67 (raster) and 68 (column)
    NvGraphicsPrint,        // fn 69
    NvGraphicsDelete,       // fn 65 (all) and 66 (one key)
    DownloadGraphicsDefine, // fn 83 (raster) and 84 (column)
    DownloadGraphicsPrint,  // fn 85
    DownloadGraphicsDelete, // fn 81 (all) and 82 (one key)
    GraphicsQuery,          // fn 48, 51, 52, 64, 80: capacities and key lists
    GraphicsOther,          // any other function of GS ( L / GS 8 L
    // Barcodes
    Barcode,             // GS k m d... NUL (m 0-6) or GS k m n d... (m 65-79)
    BarcodeHeight,       // GS h n
    BarcodeWidth,        // GS w n
    BarcodeTextPosition, // GS H n
    BarcodeTextFont,     // GS f n
    // 2D codes (GS ( k: Param(5) is the symbol, Param(6) the function)
    QrModel,       // cn 49 fn 65
    QrModuleSize,  // fn 67
    QrErrorLevel,  // fn 69
    QrStore,       // fn 80: Data() from byte 8 on is the contents
    QrPrint,       // fn 81
    QrSize,        // fn 82
    Pdf417Setting, // cn 48 fn 65-70: columns, rows, width, row height, level, options
    Pdf417Store,   // fn 80
    Pdf417Print,   // fn 81
    Pdf417Size,    // fn 82
    SymbolOther,   // the other symbols (MaxiCode, DataBar, Aztec, DataMatrix...) and functions
    Code2dType,    // GS Z n
    Code2dPrint,   // ESC Z m n k dL dH d...
    // Page mode
    PageMode,             // ESC L
    StandardMode,         // ESC S
    PagePrint,            // ESC FF
    PageArea,             // ESC W xL xH yL yH dxL dxH dyL dyH
    PageDirection,        // ESC T n
    PageVertical,         // GS $ nL nH
    PageRelativeVertical, // GS \ nL nH
    // Functions in pL pH blocks that print nothing here
    SelfTest,           // GS ( A pL pH n m
    PrintControl,       // GS ( K
    UserSetup,          // GS ( E
    RealTimeSwitch,     // GS ( D
    ResponseRequest,    // GS ( H
    NvUserMemory,       // GS ( C
    CustomValues,       // GS ( M
    CharacterEffects,   // GS ( N
    PageModeControl,    // GS ( P
    GraphicsControl,    // GS ( Q
    KanjiFont,          // FS ( A
    CharacterEncoding,  // FS ( C
    ReceiptEnhancement, // FS ( E
    LabelPaper,         // FS ( L
    Beeper,             // ESC ( A
    BatchPrint,         // ESC ( Y
    UnknownFunction,    // a pL pH block of a family not known here: skipped by its count
    // printer-test's own vendor sequences
    VendorPrintH,    // 02 03 80
    VendorSetT,      // 02 04 80 T 1F 1B 1F F9 x
    VendorSetSmallT, // 1F 1B 1F FF t
    // Not decoded
    Unknown,   // a control byte, or ESC/GS/FS/DLE with a function byte not known here
    Truncated, // a command cut short by the end of the stream
};

enum class Flaw : uint8_t {
    None,
    Skipped, // its data was longer than the decoder keeps: counted past, not held
    Unended, // NUL-terminated data that ended without its NUL (at a byte it cannot hold, or at
             // its greatest length); the byte that ended it starts the next event
};

struct Event {
    size_t offset = 0; // of the first byte in the whole stream
    Bytes bytes;       // as received; for Flaw::Skipped only the first bytes
    Kind kind = Kind::Unknown;
    Flaw flaw = Flaw::None;
    uint32_t dataAt = 0;  // where Data() starts in `bytes`
    uint32_t dataEnd = 0; // and where it ends (before a NUL terminator)
    size_t skipped = 0;   // data bytes counted past unread (Flaw::Skipped)

    // The bytes it took in the stream.
    size_t Length() const { return bytes.size() + skipped; }
    // Byte i of the command; 0 where the command has no byte i (or it was not kept).
    unsigned Param(size_t i) const {
        return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u;
    }
    // Byte i as a choice that many commands take as a number or its ASCII digit alike (0 and
    // '0', 1 and '1', ...).
    unsigned Digit(size_t i) const {
        const unsigned n = Param(i);
        return n >= '0' && n <= '9' ? n - '0' : n;
    }
    // Bytes i and i+1 as a number, low byte first.
    unsigned Word(size_t i) const { return Param(i) | Param(i + 1) << 8; }
    std::string_view Data() const {
        return dataEnd > dataAt ? std::string_view(bytes).substr(dataAt, dataEnd - dataAt)
                                : std::string_view();
    }
};

// Whether a byte prints as a character.
inline bool IsText(unsigned char byte) {
    return byte >= 0x20 && byte != 0x7F;
}

// GS V m: whether the cut leaves a bridge (partial) and whether it feeds Param(3) dots first.
inline bool IsPartialCut(unsigned m) {
    return m == 1 || m == '1' || m == 'B' || m == 'b' || m == 'h';
}
inline bool CutFeeds(unsigned m) {
    return m == 'A' || m == 'B' || m == 'a' || m == 'b' || m == 'g' || m == 'h';
}

// Commands that a printer carries out the moment they arrive, even while it takes no print
// data (offline, out of paper, holding XOFF): DLE EOT, DLE ENQ, DLE DC4.
bool IsRealTime(Kind kind);
