// SPDX-License-Identifier: MIT
#include "tools/virtual_printer/escpos/command_table.h"

#include <array>
#include <string>
#include <vector>

namespace {

// `size` counts every byte of the command, the prefix and key included, so ESC a n has size 3. low
// and high are both `key`, so exactly one byte value selects the row.
constexpr Row Fixed(uint8_t key, const char* name, Kind kind, uint8_t size) {
    return {.low = key, .high = key, .name = name, .kind = kind, .size = size};
}

// The data length is read from the head starting at byte `at` and follows `count`. For ESC * m nL
// nH, the head is 5 bytes and `at` is 3, which points at nL.
constexpr Row Counted(uint8_t key, const char* name, Kind kind, uint8_t head, Count count,
                      uint8_t at) {
    return {.low = key,
            .high = key,
            .name = name,
            .kind = kind,
            .rule = Rule::Counted,
            .size = head,
            .count = count,
            .at = at};
}

// A pL pH block (or GS 8 L's p1-p4): its kind comes from its family and function.
constexpr Row Block(uint8_t key, const char* name, uint8_t head, Count count) {
    // pL pH start at byte 3 of the 5-byte ESC/GS/FS ( head, and GS 8 L's p1-p4 occupy bytes 3-6 of
    // its 7-byte head (Word4). The kind starts as UnknownFunction until the family and function
    // decide it.
    Row row = Counted(key, name, Kind::UnknownFunction, head, count, 3);
    row.block = true;
    return row;
}

// The data follows a head of `head` bytes and may run to `limit` bytes. ESC D passes printable
// false, since tab stops are binary positions; barcode text and the GS C ; counter pass true.
constexpr Row NulEnded(uint8_t key, const char* name, Kind kind, uint8_t head, uint16_t limit,
                       bool printable) {
    return {.low = key,
            .high = key,
            .name = name,
            .kind = kind,
            .rule = Rule::NulEnded,
            .size = head,
            .limit = limit,
            .printable = printable};
}

// A command whose byte `at` picks its form from `rows`.
constexpr Row Select(uint8_t key, uint8_t at, std::span<const Row> rows) {
    // size is at + 1, which is the number of bytes WalkRows must hold before it can read byte
    // `at`. The row has no name or kind, because the chosen form in `rows` supplies both. For
    // example, Select('c', 2, ...) waits for ESC c n.
    return {.low = key, .high = key, .rule = Rule::Select, .size = uint8_t(at + 1), .rows = rows};
}

// unknownSize is the number of bytes skipped when the next byte matches no row. ESC, GS, FS and
// DLE skip 2 bytes. STX and US skip only themselves, so the byte after them is decoded afresh.
constexpr Row Prefix(uint8_t key, const char* name, uint8_t unknownSize,
                     std::span<const Row> rows) {
    return {.low = key,
            .high = key,
            .name = name,
            .rule = Rule::Prefix,
            .size = unknownSize,
            .rows = rows};
}

// The pattern is matched from byte 0, the prefix byte included, and a kAnyByte entry accepts any
// value. The command's length is the pattern's length.
constexpr Row Literal(uint8_t key, const char* name, Kind kind, std::span<const int16_t> pattern) {
    return {.low = key,
            .high = key,
            .name = name,
            .kind = kind,
            .rule = Rule::Literal,
            .size = uint8_t(pattern.size()),
            .pattern = pattern};
}

// A head of `head` bytes, then items as `count` says (Rule::Items).
constexpr Row Items(uint8_t key, const char* name, Kind kind, uint8_t head, Count count) {
    // The rule is overwritten after Counted so that Resolve returns Step::Items. The caller then
    // steps through the items with ItemCount, ItemHeadSize and ItemDataSize instead of CountOf.
    Row row = Counted(key, name, kind, head, count, 2);
    row.rule = Rule::Items;
    return row;
}

// Data ended by the `times`th `terminator` byte rather than by a NUL.
constexpr Row Terminated(uint8_t key, const char* name, Kind kind, uint8_t head, uint16_t limit,
                         uint8_t terminator, uint8_t times) {
    // This is printable data that ends at the `times`th `terminator` byte instead of at a NUL. GS
    // C ; ends at its fifth ';' and holds at most 30 data bytes.
    Row row = NulEnded(key, name, kind, head, limit, true);
    row.terminator = terminator;
    row.terminators = times;
    return row;
}

// Overrides the key passed to the inner builder, which is 0 in every use here. In select tables
// this range is matched against the select byte, and in prefix and top tables Spread indexes every
// byte in it.
constexpr Row Range(uint8_t low, uint8_t high, Row row) {
    row.low = low;
    row.high = high;
    return row;
}

// printer-test's vendor sequences.
constexpr int16_t kPrintH[] = {0x02, 0x03, 0x80};
// Bytes 3 and 8 are free, and the other seven must match exactly.
constexpr int16_t kSetT[] = {0x02, 0x04, 0x80, kAnyByte, 0x1F, 0x1B, 0x1F, 0xF9, kAnyByte};
constexpr int16_t kSetSmallT[] = {0x1F, 0x1B, 0x1F, 0xFF, kAnyByte};

// Keyed by the byte after STX. The Literal patterns repeat the STX and that byte, because Resolve
// compares from byte 0.
constexpr Row kStxRows[] = {
    Literal(0x03, "vendor", Kind::VendorPrintH, kPrintH),
    Literal(0x04, "vendor", Kind::VendorSetT, kSetT),
};
// A single form, so a US followed by anything other than 0x1B is one unknown byte.
constexpr Row kUsRows[] = {Literal(0x1B, "vendor", Kind::VendorSetSmallT, kSetSmallT)};

// Chosen by byte 2 of ESC c n. '0' and '1' share PaperSettings, and any other byte, such as ESC c
// 7, makes WalkRows report 3 unknown bytes.
constexpr Row kPaperControls[] = {
    Range('0', '1', Fixed(0, "ESC c", Kind::PaperSettings, 4)),
    Fixed('3', "ESC c", Kind::PaperOutSensors, 4),
    Fixed('4', "ESC c", Kind::PaperStopSensors, 4),
    Fixed('5', "ESC c", Kind::PanelButtons, 4),
};

// Keyed by the byte after ESC and listed in any order, since Spread indexes them by key. The sizes
// include ESC and the key, so ESC W is 2 + 8 parameter bytes = 10. ESC Z reads dL dH at bytes 5-6
// of its 7-byte head.
constexpr Row kEscRows[] = {
    Fixed(0x0C, "ESC FF", Kind::PagePrint, 2),
    Fixed(' ', "ESC SP", Kind::RightSpacing, 3),
    Fixed('!', "ESC !", Kind::PrintMode, 3),
    Fixed('$', "ESC $", Kind::AbsolutePosition, 4),
    Fixed('%', "ESC %", Kind::UserCharacters, 3),
    Items('&', "ESC &", Kind::DefineUserCharacters, 5, Count::UserCharacters),
    Block('(', "ESC (", 5, Count::Word),
    Counted('*', "ESC *", Kind::ColumnImage, 5, Count::ColumnImage, 3),
    Fixed('-', "ESC -", Kind::Underline, 3),
    Fixed('2', "ESC 2", Kind::DefaultLineSpacing, 2),
    Fixed('3', "ESC 3", Kind::LineSpacing, 3),
    Fixed('<', "ESC <", Kind::ReturnHome, 2),
    Fixed('=', "ESC =", Kind::SelectPeripheral, 3),
    Fixed('?', "ESC ?", Kind::CancelUserCharacter, 3),
    Fixed('@', "ESC @", Kind::Initialise, 2),
    NulEnded('D', "ESC D", Kind::TabStops, 2, 32, false),
    Fixed('E', "ESC E", Kind::Emphasis, 3),
    Fixed('G', "ESC G", Kind::DoubleStrike, 3),
    Fixed('J', "ESC J", Kind::FeedDots, 3),
    Fixed('K', "ESC K", Kind::ReverseFeedDots, 3),
    Fixed('L', "ESC L", Kind::PageMode, 2),
    Fixed('M', "ESC M", Kind::Font, 3),
    Fixed('R', "ESC R", Kind::International, 3),
    Fixed('S', "ESC S", Kind::StandardMode, 2),
    Fixed('T', "ESC T", Kind::PageDirection, 3),
    Fixed('U', "ESC U", Kind::Unidirectional, 3),
    Fixed('V', "ESC V", Kind::Rotate90, 3),
    Fixed('W', "ESC W", Kind::PageArea, 10),
    Counted('Z', "ESC Z", Kind::Code2dPrint, 7, Count::Word, 5),
    Fixed('\\', "ESC \\", Kind::RelativePosition, 4),
    Fixed('a', "ESC a", Kind::Justify, 3),
    Select('c', 2, kPaperControls),
    Fixed('d', "ESC d", Kind::FeedLines, 3),
    Fixed('e', "ESC e", Kind::ReverseFeedLines, 3),
    Fixed('i', "ESC i", Kind::LegacyCut, 2),
    Fixed('m', "ESC m", Kind::LegacyCut, 2),
    Fixed('p', "ESC p", Kind::DrawerPulse, 5),
    Fixed('r', "ESC r", Kind::PrintColour, 3),
    Fixed('t', "ESC t", Kind::CodePage, 3),
    Fixed('u', "ESC u", Kind::PeripheralStatus, 3),
    Fixed('v', "ESC v", Kind::PaperSensorStatus, 2),
    Fixed('{', "ESC {", Kind::UpsideDown, 3),
};

// Only 'L' is listed, so GS 8 followed by any other byte is 3 unknown bytes.
constexpr Row kGraphicsEight[] = {Block('L', "GS 8 L", 7, Count::Word4)};

// m 0, 1, '0' and '1' are 3-byte cuts. A, B, a, b, g and h carry a feed byte n and are 4 bytes,
// which are the same letters that CutFeeds accepts.
constexpr Row kCuts[] = {
    Range(0, 1, Fixed(0, "GS V", Kind::Cut, 3)),
    Range('0', '1', Fixed(0, "GS V", Kind::Cut, 3)),
    Range('A', 'B', Fixed(0, "GS V", Kind::Cut, 4)),
    Range('a', 'b', Fixed(0, "GS V", Kind::Cut, 4)),
    Range('g', 'h', Fixed(0, "GS V", Kind::Cut, 4)),
};

// GS g 0 and GS g 2 share one 6-byte form, and any other m is unknown.
constexpr Row kMaintenance[] = {
    Fixed('0', "GS g", Kind::MaintenanceCounter, 6),
    Fixed('2', "GS g", Kind::MaintenanceCounter, 6),
};

// Function A: data up to a NUL; function B: a count, then the data.
constexpr Row kBarcodes[] = {
    Range(0, 6, NulEnded(0, "GS k", Kind::Barcode, 3, 255, true)),
    Range(65, 79, Counted(0, "GS k", Kind::Barcode, 4, Count::Byte, 3)),
};

// GS C: the counter printed by GS c (mode A, its value, mode B in ASCII numbers).
constexpr Row kCounters[] = {
    Range(0, 0, Fixed(0, "GS C 0", Kind::Counter, 5)),
    Range('0', '0', Fixed(0, "GS C 0", Kind::Counter, 5)),
    Range(1, 1, Fixed(0, "GS C 1", Kind::Counter, 9)),
    Range('1', '1', Fixed(0, "GS C 1", Kind::Counter, 9)),
    Range(2, 2, Fixed(0, "GS C 2", Kind::Counter, 5)),
    Range('2', '2', Fixed(0, "GS C 2", Kind::Counter, 5)),
    Terminated(';', "GS C ;", Kind::Counter, 3, 30, ';', 5),
};

// GS D: a Windows BMP file as NV (fn 67) or download (fn 83) graphics. The head takes the
// file's "BM" and its size, which counts the whole file.
constexpr Row kBmpGraphics[] = {
    Counted('C', "GS D", Kind::BmpGraphicsDefine, 15, Count::BmpFile, 11),
    Counted('S', "GS D", Kind::BmpGraphicsDefine, 15, Count::BmpFile, 11),
};

// RasterXY multiplies xL xH (bytes 4-5) by yL yH (bytes 6-7). With x = 2 and y = 3 the command is
// 8 + 6 = 14 bytes.
constexpr Row kVariableImage[] = {
    Counted('0', "GS Q 0", Kind::VariableImage, 8, Count::RasterXY, 4),
};

// For example, GS v 0 m 0x30 0x00 0x64 0x00 is 48 bytes by 100 rows, so 4800 data bytes follow the
// 8-byte head.
constexpr Row kRaster[] = {Counted('0', "GS v 0", Kind::RasterImage, 8, Count::RasterXY, 4)};
constexpr Row kRecoveryWait[] = {Fixed('0', "GS z 0", Kind::OnlineRecoveryWait, 5)};

// GS * x y counts x * y * 8 data bytes from bytes 2-3 (DownloadXY). The Select rows wait for byte
// 2, or byte 3 for GS D, before choosing a form.
constexpr Row kGsRows[] = {
    Fixed('!', "GS !", Kind::CharacterSize, 3),
    Fixed('$', "GS $", Kind::PageVertical, 4),
    Block('(', "GS (", 5, Count::Word),
    Counted('*', "GS *", Kind::DefineDownloadImage, 4, Count::DownloadXY, 2),
    Fixed('/', "GS /", Kind::PrintDownloadImage, 3),
    Select('8', 2, kGraphicsEight),
    Fixed(':', "GS :", Kind::Macro, 2),
    Fixed('B', "GS B", Kind::Reverse, 3),
    Select('C', 2, kCounters),
    Select('D', 3, kBmpGraphics),
    Fixed('E', "GS E", Kind::HeadControl, 3),
    Fixed('H', "GS H", Kind::BarcodeTextPosition, 3),
    Fixed('I', "GS I", Kind::PrinterId, 3),
    Fixed('L', "GS L", Kind::LeftMargin, 4),
    Fixed('P', "GS P", Kind::MotionUnits, 4),
    Select('Q', 2, kVariableImage),
    Fixed('T', "GS T", Kind::LineStart, 3),
    Select('V', 2, kCuts),
    Fixed('W', "GS W", Kind::PrintAreaWidth, 4),
    Fixed('Z', "GS Z", Kind::Code2dType, 3),
    Fixed('\\', "GS \\", Kind::PageRelativeVertical, 4),
    Fixed('^', "GS ^", Kind::RunMacro, 5),
    Fixed('a', "GS a", Kind::AutoStatusBack, 3),
    Fixed('b', "GS b", Kind::Smoothing, 3),
    Fixed('c', "GS c", Kind::PrintCounter, 2),
    Fixed('f', "GS f", Kind::BarcodeTextFont, 3),
    Select('g', 2, kMaintenance),
    Fixed('h', "GS h", Kind::BarcodeHeight, 3),
    Fixed('j', "GS j", Kind::InkStatusBack, 3),
    Select('k', 2, kBarcodes),
    Fixed('r', "GS r", Kind::TransmitStatus, 3),
    Select('v', 2, kRaster),
    Fixed('w', "GS w", Kind::BarcodeWidth, 3),
    Select('z', 2, kRecoveryWait),
};

// FS g 1 writes NV user memory (a count, then the data), FS g 2 reads it.
constexpr Row kNvUserMemory[] = {
    Range(1, 1, Counted(0, "FS g 1", Kind::NvUserMemoryWrite, 10, Count::Word, 8)),
    Range('1', '1', Counted(0, "FS g 1", Kind::NvUserMemoryWrite, 10, Count::Word, 8)),
    Range(2, 2, Fixed(0, "FS g 2", Kind::NvUserMemoryRead, 10)),
    Range('2', '2', Fixed(0, "FS g 2", Kind::NvUserMemoryRead, 10)),
};

// FS 2 is fixed at 76 bytes: a 4-byte head (FS 2 c1 c2) and a 72-byte pattern.
constexpr Row kFsRows[] = {
    Fixed('!', "FS !", Kind::KanjiMode, 3),
    Fixed('&', "FS &", Kind::KanjiOn, 2),
    Block('(', "FS (", 5, Count::Word),
    Fixed('-', "FS -", Kind::KanjiUnderline, 3),
    Fixed('.', "FS .", Kind::KanjiOff, 2),
    Fixed('2', "FS 2", Kind::DefineUserKanji, 76),
    Fixed('?', "FS ?", Kind::CancelUserKanji, 4),
    Fixed('C', "FS C", Kind::KanjiCodeSystem, 3),
    Fixed('S', "FS S", Kind::KanjiSpacing, 4),
    Fixed('W', "FS W", Kind::KanjiQuadruple, 3),
    Select('g', 2, kNvUserMemory),
    Fixed('p', "FS p", Kind::PrintNvImage, 4),
    Items('q', "FS q", Kind::DefineNvImages, 3, Count::NvImages),
};

// DLE EOT 7 and 8 (ink and other device status) carry one byte more.
constexpr Row kRealTimeStatus[] = {
    Range(7, 8, Fixed(0, "DLE EOT", Kind::RealTimeStatus, 4)),
    Range(0, 255, Fixed(0, "DLE EOT", Kind::RealTimeStatus, 3)),
};

// Only functions 1, 2, 3, 7 and 8 are known, so any other DLE DC4 n is 3 unknown bytes.
constexpr Row kRealTimeFunctions[] = {
    Fixed(1, "DLE DC4", Kind::RealTimePulse, 5),  Fixed(2, "DLE DC4", Kind::RealTimePowerOff, 5),
    Fixed(3, "DLE DC4", Kind::RealTimeBuzzer, 7), Fixed(7, "DLE DC4", Kind::RealTimeSend, 4),
    Fixed(8, "DLE DC4", Kind::RealTimeClear, 10),
};

// Because Select takes the first matching form, kRealTimeStatus gives DLE EOT 7 and 8 the 4-byte
// row before its 0-255 catch-all gives every other n 3 bytes.
constexpr Row kDleRows[] = {
    Select(0x04, 2, kRealTimeStatus),
    Fixed(0x05, "DLE ENQ", Kind::RealTimeRequest, 3),
    Select(0x14, 2, kRealTimeFunctions),
};

// Keyed by the stream's first byte. A byte listed nowhere here, printable bytes included, has no
// row, and WalkRows reports it as 1 unknown byte.
constexpr Row kTopRows[] = {
    Prefix(0x02, "STX", 1, kStxRows),
    Fixed(0x09, "HT", Kind::HorizontalTab, 1),
    Fixed(0x0A, "LF", Kind::LineFeed, 1),
    Fixed(0x0C, "FF", Kind::FormFeed, 1),
    Fixed(0x0D, "CR", Kind::CarriageReturn, 1),
    Prefix(0x10, "DLE", 2, kDleRows),
    Fixed(0x18, "CAN", Kind::Cancel, 1),
    Prefix(0x1B, "ESC", 2, kEscRows),
    Prefix(0x1C, "FS", 2, kFsRows),
    Prefix(0x1D, "GS", 2, kGsRows),
    Prefix(0x1F, "US", 1, kUsRows),
};

using RowTable = std::array<const Row*, 256>;

// The loop counter is unsigned so that a range ending at 255 stops. With a uint8_t counter, b <=
// 255 would always hold. Where ranges overlap, the later row wins.
RowTable Spread(std::span<const Row> rows) {
    RowTable table{};
    for (const Row& row : rows) {
        for (unsigned b = row.low; b <= row.high; ++b) {
            table[b] = &row;
        }
    }
    return table;
}

// The 256-way table of first bytes, and one of second bytes for each prefix.
struct Tables {
    // Shared by every call and never changed after construction.
    RowTable top = Spread(kTopRows);
    // Indexed by position in kTopRows. A row that is not a prefix has an empty `rows`, so its
    // table is all null.
    std::array<RowTable, std::size(kTopRows)> second{};
    Tables() {
        for (size_t i = 0; i < std::size(kTopRows); ++i) {
            second[i] = Spread(kTopRows[i].rows);
        }
    }
    // Finds the index by pointer difference, so `prefix` must be an element of kTopRows itself and
    // not a copy.
    const RowTable& SecondOf(const Row& prefix) const {
        return second[static_cast<size_t>(&prefix - kTopRows)];
    }
};

// A function-local static is built on the first call, and since C++11 that first initialisation is
// guarded against concurrent calls.
const Tables& TheTables() {
    static const Tables tables;
    return tables;
}

// Does no bounds check, so each caller tests the held size before reading byte i.
unsigned At(std::string_view bytes, size_t i) {
    return static_cast<unsigned char>(bytes[i]);
}

// Returns the data bytes that follow the head. ColumnImage reads m at a - 1, and m >= 32 means 3
// bytes per column, so ESC * 33 200 0 gives 600. DownloadXY for GS * 2 3 gives 48. For GS D, bytes
// 9-10 hold "BM" and bytes 11-14 the file size; the head already holds those 6 file bytes, so a
// file of 100 leaves 94. A non-BMP file, or one of 6 or fewer bytes, gives 0.
size_t CountOf(const Row& row, std::string_view head) {
    const size_t a = row.at;
    const auto word = [&](size_t i) { return size_t{At(head, i)} | size_t{At(head, i + 1)} << 8; };
    switch (row.count) {
    case Count::Byte:
        return At(head, a);
    case Count::Word:
        return word(a);
    case Count::Word4:
        return word(a) | word(a + 2) << 16;
    case Count::RasterXY:
        return word(a) * word(a + 2);
    case Count::ColumnImage:
        return word(a) * (At(head, a - 1) >= 32 ? 3 : 1);
    case Count::DownloadXY:
        return size_t{At(head, a)} * At(head, a + 1) * 8;
    case Count::BmpFile: {
        const size_t file = word(a) | word(a + 2) << 16;
        const bool bmp = At(head, a - 2) == 'B' && At(head, a - 1) == 'M';
        return bmp && file > 6 ? file - 6 : 0; // what is not a BMP ends with its head
    }
    case Count::UserCharacters:
    case Count::NvImages:
    case Count::None:
        break;
    }
    return 0;
}

// The row after the prefix and select steps: `row` stays null while more bytes are needed,
// and `unknown` counts the bytes of a command not known here.
struct Walk {
    // Null while more bytes are needed, and also when `unknown` is set.
    const Row* row = nullptr;
    // The number of bytes to skip as one unknown command, or 0.
    size_t unknown = 0;
};

// `held` must not be empty because byte 0 is read unchecked. An empty Walk means "wait for more
// bytes".
Walk WalkRows(std::string_view held) {
    const Tables& tables = TheTables();
    const Row* row = tables.top[At(held, 0)];
    // The first byte starts no known command, so only that byte is skipped.
    if (row == nullptr) {
        return {nullptr, 1};
    }
    if (row->rule == Rule::Prefix) {
        // The prefix alone gives no row yet, so WalkRows waits for the second byte.
        if (held.size() < 2) {
            return {};
        }
        const Row* second = tables.SecondOf(*row)[At(held, 1)];
        if (second == nullptr) {
            // An unlisted second byte costs the prefix's unknownSize, so ESC 0x01 is skipped as 2
            // bytes.
            return {nullptr, row->size};
        }
        row = second;
    }
    // Reached after a prefix, as with GS V. A Select row without a prefix would also work here.
    if (row->rule == Rule::Select) {
        // Byte `at` chooses the form, and Select stored it as size - 1.
        const size_t at = row->size - 1u;
        if (held.size() <= at) {
            return {};
        }
        const unsigned b = At(held, at);
        // The first matching form wins, so a narrow range must come before a wider one that covers
        // it.
        for (const Row& form : row->rows) {
            if (b >= form.low && b <= form.high) {
                return {&form, 0};
            }
        }
        // The whole head up to the select byte is skipped, so GS V 'C' is 3 unknown bytes.
        return {nullptr, row->size};
    }
    return {row, 0};
}

} // namespace

// Called again with more bytes held until it returns a step. An empty Resolution means "need
// more". Known carries the command's full length, while NulData and Items carry only the head size
// and leave the data to the caller.
Resolution Resolve(std::string_view held) {
    using Step = Resolution::Step;
    const Walk walk = WalkRows(held);
    if (walk.unknown > 0) {
        return {Step::Unknown, nullptr, walk.unknown};
    }
    const Row* row = walk.row;
    if (row == nullptr) {
        return {};
    }
    switch (row->rule) {
    case Rule::Fixed:
        return {Step::Known, row, row->size};
    case Rule::Literal:
        // Only the bytes held so far are compared, so a mismatch shows up before the full pattern
        // has arrived.
        for (size_t i = 0; i < held.size() && i < row->size; ++i) {
            if (row->pattern[i] != kAnyByte && row->pattern[i] != int16_t(At(held, i))) {
                return {Step::Unknown, nullptr, 1}; // the rest is decoded afresh
            }
        }
        // A matching prefix shorter than the pattern waits for the rest.
        return held.size() >= row->size ? Resolution{Step::Known, row, row->size} : Resolution{};
    case Rule::Counted:
        if (held.size() < row->size) {
            return {};
        }
        // The length is the head plus the counted data. GS k 73 with n = 5 reads n at byte 3,
        // giving 4 + 5 = 9 bytes.
        return {Step::Known, row, row->size + CountOf(*row, held)};
    case Rule::NulEnded:
        return held.size() < row->size ? Resolution{} : Resolution{Step::NulData, row, row->size};
    case Rule::Items:
        return held.size() < row->size ? Resolution{} : Resolution{Step::Items, row, row->size};
    case Rule::Select:
    case Rule::Prefix:
        break; // walked above
    }
    // Reached only if the walk ends on a Select or Prefix row, which is then skipped as one
    // unknown byte.
    return {Step::Unknown, nullptr, 1};
}

// For ESC & y c1 c2, the count is c2 - c1 + 1, and c2 < c1 gives 0 items. For FS q n, it is n at
// byte 2.
size_t ItemCount(const Row& row, std::string_view head) {
    if (row.count == Count::UserCharacters) {
        const unsigned first = At(head, 3), last = At(head, 4);
        return last >= first ? last - first + 1 : 0;
    }
    return At(head, 2);
}

// Each ESC & character is preceded by its width x, and each FS q image by xL xH yL yH.
size_t ItemHeadSize(const Row& row) {
    return row.count == Count::UserCharacters ? 1 : 4;
}

// ESC & gives x * y, with y at head byte 2, so x = 12 and y = 3 give 36 bytes. FS q gives x * y *
// 8 for an image of x*8 by y*8 dots, so x = y = 2 gives 32 bytes.
size_t ItemDataSize(const Row& row, std::string_view head, std::string_view itemHead) {
    if (row.count == Count::UserCharacters) {
        return size_t{At(itemHead, 0)} * At(head, 2);
    }
    const size_t x = At(itemHead, 0) | size_t{At(itemHead, 1)} << 8;
    const size_t y = At(itemHead, 2) | size_t{At(itemHead, 3)} << 8;
    return x * y * 8;
}

// Returns null both for an unknown command and for one whose row needs more bytes than `bytes`
// holds.
const Row* RowOf(std::string_view bytes) {
    return bytes.empty() ? nullptr : WalkRows(bytes).row;
}
