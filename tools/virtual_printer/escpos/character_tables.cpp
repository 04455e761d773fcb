// SPDX-License-Identifier: MIT
#include "tools/virtual_printer/escpos/character_tables.h"

#include "tools/virtual_printer/escpos/code_pages.h"

#include <unicode/ucnv.h>
#include <unicode/utf8.h>

#include <memory>

namespace {

// ESC t numbers whose table an ICU converter has.
struct Converter {
    uint8_t number;
    const char* name;
};

// Numbers missing here get no converter table, only the ASCII lower half filled in by MakeTable
// plus any built-in table or patch.
constexpr Converter kConverters[] = {
    {0, "ibm-437"},       {1, "Shift_JIS"},     {2, "ibm-850"},       {3, "ibm-860"},
    {4, "ibm-863"},       {5, "ibm-865"},       {11, "ibm-851"},      {13, "ibm-857"},
    {14, "ibm-737"},      {15, "ISO-8859-7"},   {16, "windows-1252"}, {17, "ibm-866"},
    {18, "ibm-852"},      {19, "ibm-858"},      {32, "ibm-720"},      {33, "ibm-775"},
    {34, "ibm-855"},      {35, "ibm-861"},      {36, "ibm-862"},      {37, "ibm-864"},
    {38, "ibm-869"},      {39, "ISO-8859-2"},   {40, "ISO-8859-15"},  {41, "ibm-1098"},
    {45, "windows-1250"}, {46, "windows-1251"}, {47, "windows-1253"}, {48, "windows-1254"},
    {49, "windows-1255"}, {50, "windows-1256"}, {51, "windows-1257"}, {52, "windows-1258"},
};

// PC853 (Turkish, Maltese, Esperanto), 0x80-0xFF: no converter has it.
constexpr char16_t kPc853High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x0109, 0x00E7, // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x0108, // 88
    0x00C9, 0x010B, 0x010A, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 90
    0x0130, 0x00D6, 0x00DC, 0x011D, 0x00A3, 0x011C, 0x00D7, 0x0135, // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x011E, 0x011F, // A0
    0x0124, 0x0125, 0x0000, 0x00BD, 0x0134, 0x015F, 0x00AB, 0x00BB, // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, // B0
    0x015E, 0x2563, 0x2551, 0x2557, 0x255D, 0x017B, 0x017C, 0x2510, // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x015C, 0x015D, // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, // C8
    0x0000, 0x0000, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, // D0
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x0000, 0x00CC, 0x2580, // D8
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x0120, 0x0121, 0x00B5, 0x0124, // E0
    0x0125, 0x00DA, 0x00DB, 0x00D9, 0x016C, 0x016D, 0x0000, 0x00B4, // E8
    0x00AD, 0x0000, 0x2113, 0x0149, 0x02D8, 0x00A7, 0x00F7, 0x00B8, // F0
    0x00B0, 0x00A8, 0x02D9, 0x0000, 0x00B3, 0x00B2, 0x25A0, 0x00A0, // F8
};

// The Katakana page's graphics around its half-width katakana (which come from the
// converter): block elements and box drawing at 0x80-0x9F, more at 0xE0-0xFF.
constexpr char16_t kKatakanaGraphicsLow[32] = {
    0x2581, 0x2582, 0x2583, 0x2584, 0x2585, 0x2586, 0x2587, 0x2588, // 80
    0x258F, 0x258E, 0x258D, 0x258C, 0x258B, 0x258A, 0x2589, 0x253C, // 88
    0x2534, 0x252C, 0x2524, 0x251C, 0x2594, 0x2500, 0x2502, 0x2595, // 90
    0x250C, 0x2510, 0x2514, 0x2518, 0x256D, 0x256E, 0x2570, 0x256F, // 98
};
constexpr char16_t kKatakanaGraphicsHigh[32] = {
    0x2550, 0x255E, 0x256A, 0x2561, 0x25E2, 0x25E3, 0x25E5, 0x25E4, // E0
    0x2660, 0x2665, 0x2666, 0x2663, 0x25CF, 0x25CB, 0x2571, 0x2572, // E8
    0x2573, 0x5186, 0x5E74, 0x6708, 0x65E5, 0x6642, 0x5206, 0x79D2, // F0
    0x3012, 0x5E02, 0x533A, 0x753A, 0x6751, 0x4EBA, 0x2593, 0x0020, // F8
};

// Single characters that a printer's table has and the converter's lacks.
struct Patch {
    uint8_t codePage, byte;
    char32_t character;
};
// Patches are applied last in MakeTable, so they override both the converter and the built-in
// tables.
constexpr Patch kPatches[] = {
    {1, 0xA0, 0x0020},  // Katakana: a blank before the katakana
    {13, 0xD5, 0x20AC}, // PC857: the euro sign
};

// The bytes whose characters ESC R changes, and each set's characters for them (0: the
// ASCII character stays).
constexpr unsigned char kNationalBytes[12] = {0x23, 0x24, 0x40, 0x5B, 0x5C, 0x5D,
                                              0x5E, 0x60, 0x7B, 0x7C, 0x7D, 0x7E};
// The row is the ESC R number and the column matches kNationalBytes: set 3 with byte 0x23 uses
// column 0 of row 3. Row 0 changes nothing, and PrintedCharacter skips set 0 anyway.
constexpr char16_t kNationalSets[][12] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},                                  // 0 USA
    {0, 0, 0xE0, 0xB0, 0xE7, 0xA7, 0, 0, 0xE9, 0xF9, 0xE8, 0xA8},          // 1 France
    {0, 0, 0xA7, 0xC4, 0xD6, 0xDC, 0, 0, 0xE4, 0xF6, 0xFC, 0xDF},          // 2 Germany
    {0xA3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},                               // 3 UK
    {0, 0, 0, 0xC6, 0xD8, 0xC5, 0, 0, 0xE6, 0xF8, 0xE5, 0},                // 4 Denmark I
    {0, 0xA4, 0xC9, 0xC4, 0xD6, 0xC5, 0xDC, 0xE9, 0xE4, 0xF6, 0xE5, 0xFC}, // 5 Sweden
    {0, 0, 0, 0xB0, 0, 0xE9, 0, 0xF9, 0xE0, 0xF2, 0xE8, 0xEC},             // 6 Italy
    {0x20A7, 0, 0, 0xA1, 0xD1, 0xBF, 0, 0, 0xA8, 0xF1, 0, 0},              // 7 Spain I
    {0, 0, 0, 0, 0xA5, 0, 0, 0, 0, 0, 0, 0},                               // 8 Japan
    {0, 0xA4, 0xC9, 0xC6, 0xD8, 0xC5, 0xDC, 0xE9, 0xE6, 0xF8, 0xE5, 0xFC}, // 9 Norway
    {0, 0, 0xC9, 0xC6, 0xD8, 0xC5, 0xDC, 0xE9, 0xE6, 0xF8, 0xE5, 0xFC},    // 10 Denmark II
    {0, 0, 0xE1, 0xA1, 0xD1, 0xBF, 0xE9, 0, 0xED, 0xF1, 0xF3, 0xFA},       // 11 Spain II
    {0, 0, 0xE1, 0xA1, 0xD1, 0xBF, 0xE9, 0xFC, 0xED, 0xF1, 0xF3, 0xFA},    // 12 Latin America
    {0, 0, 0, 0, 0x20A9, 0, 0, 0, 0, 0, 0, 0},                             // 13 Korea
    {0, 0, 0x17D, 0x160, 0x110, 0x106, 0x10C, 0x17E, 0x161, 0x111, 0x107, 0x10D}, // 14
    {0, 0xA5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},                                      // 15 China
    {0, 0x20AB, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},                                    // 16 Vietnam
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},                                         // 17 Arabia
};

// Controls, DEL, the C1 range and U+FFFD count as no character, so a converter's output for them
// is not stored.
bool Printable(char32_t c) {
    return c >= 0x20 && !(c >= 0x7F && c < 0xA0) && c != 0xFFFD && c != 0x1A;
}

// What ICU's converter `name` makes of each byte on its own; kNoCharacter where it has none.
void FillFromConverter(const char* name, CharacterTable& table) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, void (*)(UConverter*)> converter(ucnv_open(name, &status),
                                                                 ucnv_close);
    // A converter that will not open leaves the table as it was, and MakeTable's later steps fill
    // what they can.
    if (U_FAILURE(status)) {
        return;
    }
    // With the stop callback an unmappable byte reports an error instead of a substitute
    // character, so that byte stays empty.
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                        &status);
    // Bytes below 0x20 are never filled, so control bytes print nothing.
    for (unsigned byte = 0x20; byte < 0x100; ++byte) {
        const char in = static_cast<char>(byte);
        UChar out[4];
        status = U_ZERO_ERROR;
        // Each byte is converted alone. The reset keeps a Shift_JIS lead byte from one pass from
        // joining the next byte, and a byte that only starts a multi-byte character gives no
        // single unit.
        ucnv_resetToUnicode(converter.get());
        const int32_t length = ucnv_toUChars(converter.get(), out, 4, &in, 1, &status);
        // `length == 1` also drops anything that needs a surrogate pair.
        if (U_SUCCESS(status) && length == 1 && Printable(out[0])) {
            table[byte] = out[0];
        }
    }
}

// The steps run in order, and each later one overwrites the earlier: converter, ASCII for
// 0x20-0x7E where still empty, the PC853 high half, the Katakana graphics, then patches. A page
// with no converter keeps 0x7F-0xFF empty unless a built-in table covers it.
CharacterTable MakeTable(int number) {
    CharacterTable table{};
    for (const Converter& converter : kConverters) {
        if (converter.number == number) {
            FillFromConverter(converter.name, table);
        }
    }
    for (unsigned byte = 0x20; byte < 0x7F; ++byte) {
        if (table[byte] == kNoCharacter) {
            table[byte] = byte; // pages without a converter keep ASCII in their lower half
        }
    }
    if (number == 12) {
        for (unsigned i = 0; i < 128; ++i) {
            table[0x80 + i] = kPc853High[i];
        }
    }
    // Only 0x80-0x9F and 0xE0-0xFF are replaced, so 0xA0-0xDF keep the converter's characters
    // (apart from the 0xA0 patch).
    if (number == 1) {
        for (unsigned i = 0; i < 32; ++i) {
            table[0x80 + i] = kKatakanaGraphicsLow[i];
            table[0xE0 + i] = kKatakanaGraphicsHigh[i];
        }
    }
    for (const Patch& patch : kPatches) {
        if (patch.codePage == number) {
            table[patch.byte] = patch.character;
        }
    }
    return table;
}

// One table is built for each number listed in kCodePages. Unlisted numbers keep a null entry.
struct Tables {
    std::array<std::unique_ptr<CharacterTable>, 256> byNumber;
    Tables() {
        for (const NumberedName& page : kCodePages) {
            byNumber[page.number] = std::make_unique<CharacterTable>(MakeTable(page.number));
        }
    }
};

// A function-local static, so every table is built once on first use, and C++ makes that first
// build thread-safe.
const Tables& TheTables() {
    static const Tables tables;
    return tables;
}

} // namespace

// A negative, too large or unlisted number falls back to page 0, which needs kCodePages to list
// page 0.
const CharacterTable& CodePageTable(int codePage) {
    const Tables& tables = TheTables();
    const bool known = codePage >= 0 && codePage < 256 && tables.byNumber[codePage];
    return known ? *tables.byNumber[codePage] : *tables.byNumber[0];
}

// Known means listed in kCodePages, whether or not a converter fills its table.
bool KnownCodePage(int codePage) {
    return NameOf(kCodePages, static_cast<unsigned>(codePage)) != nullptr;
}

bool KnownInternationalSet(int set) {
    return NameOf(kInternationalSets, static_cast<unsigned>(set)) != nullptr;
}

// Only sets 1-17 and bytes below 0x80 are replaced. Set 8 with byte 0x5C uses column 4 of row 8; a
// zero entry, or a set out of range, falls through to the page's character.
char32_t PrintedCharacter(const CharacterTable& table, int international, unsigned char byte) {
    if (international > 0 && international < static_cast<int>(std::size(kNationalSets)) &&
        byte < 0x80) {
        for (size_t i = 0; i < std::size(kNationalBytes); ++i) {
            if (kNationalBytes[i] == byte && kNationalSets[international][i] != 0) {
                return kNationalSets[international][i];
            }
        }
    }
    return table[byte];
}

std::string PrintedText(std::string_view bytes, int codePage, int international) {
    const CharacterTable& table = CodePageTable(codePage);
    std::string text;
    for (char byte : bytes) {
        char32_t c = PrintedCharacter(table, international, static_cast<unsigned char>(byte));
        // A byte the page has no character for comes out as U+FFFD, so the text holds exactly one
        // character per input byte.
        c = c == kNoCharacter ? 0xFFFD : c;
        // U8_MAX_LENGTH bytes hold any one code point, which U8_APPEND_UNSAFE needs because it
        // does not check the buffer's size.
        char utf8[U8_MAX_LENGTH];
        int32_t length = 0;
        U8_APPEND_UNSAFE(utf8, length, c);
        text.append(utf8, static_cast<size_t>(length));
    }
    return text;
}
