// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

// The character tables as receipt printers number them for ESC t n, and the international
// character sets of ESC R n. Whoever draws text maps these numbers to converters; the names
// here are the ones printers' manuals use.
struct NumberedName {
    // The parameter byte n of ESC t n or ESC R n that selects this entry; one byte is enough
    // because both commands take a single byte.
    uint8_t number;
    // Names may repeat across numbers, as 7 and 8 both give "one-pass Kanji" and 254 and 255 both
    // give "user-defined page".
    const char* name;
};

// The numbers rise but leave gaps (9-10, 27-29, 54-65, 76-81, 83-253), and a number in a gap has
// no name here. NameOf scans the whole array, so the order is kept only for reading.
inline constexpr NumberedName kCodePages[] = {
    {0, "PC437"},
    {1, "Katakana"},
    {2, "PC850"},
    {3, "PC860"},
    {4, "PC863"},
    {5, "PC865"},
    {6, "Hiragana"},
    {7, "one-pass Kanji"},
    {8, "one-pass Kanji"},
    {11, "PC851"},
    {12, "PC853"},
    {13, "PC857"},
    {14, "PC737"},
    {15, "ISO 8859-7"},
    {16, "WPC1252"},
    {17, "PC866"},
    {18, "PC852"},
    {19, "PC858"},
    {20, "Thai 42"},
    {21, "Thai 11"},
    {22, "Thai 13"},
    {23, "Thai 14"},
    {24, "Thai 16"},
    {25, "Thai 17"},
    {26, "Thai 18"},
    {30, "TCVN-3"},
    {31, "TCVN-3 capitals"},
    {32, "PC720"},
    {33, "WPC775"},
    {34, "PC855"},
    {35, "PC861"},
    {36, "PC862"},
    {37, "PC864"},
    {38, "PC869"},
    {39, "ISO 8859-2"},
    {40, "ISO 8859-15"},
    {41, "PC1098"},
    {42, "PC1118"},
    {43, "PC1119"},
    {44, "PC1125"},
    {45, "WPC1250"},
    {46, "WPC1251"},
    {47, "WPC1253"},
    {48, "WPC1254"},
    {49, "WPC1255"},
    {50, "WPC1256"},
    {51, "WPC1257"},
    {52, "WPC1258"},
    {53, "KZ-1048"},
    {66, "Devanagari"},
    {67, "Bengali"},
    {68, "Tamil"},
    {69, "Telugu"},
    {70, "Assamese"},
    {71, "Oriya"},
    {72, "Kannada"},
    {73, "Malayalam"},
    {74, "Gujarati"},
    {75, "Punjabi"},
    {82, "Marathi"},
    {254, "user-defined page"},
    {255, "user-defined page"},
};

// Numbers 18 to 65 are unused, and the Indian sets reuse the numbers of the matching code pages
// (66 to 75 and 82).
inline constexpr NumberedName kInternationalSets[] = {
    {0, "USA"},
    {1, "France"},
    {2, "Germany"},
    {3, "UK"},
    {4, "Denmark I"},
    {5, "Sweden"},
    {6, "Italy"},
    {7, "Spain I"},
    {8, "Japan"},
    {9, "Norway"},
    {10, "Denmark II"},
    {11, "Spain II"},
    {12, "Latin America"},
    {13, "Korea"},
    {14, "Slovenia/Croatia"},
    {15, "China"},
    {16, "Vietnam"},
    {17, "Arabia"},
    {66, "India (Devanagari)"},
    {67, "India (Bengali)"},
    {68, "India (Tamil)"},
    {69, "India (Telugu)"},
    {70, "India (Assamese)"},
    {71, "India (Oriya)"},
    {72, "India (Kannada)"},
    {73, "India (Malayalam)"},
    {74, "India (Gujarati)"},
    {75, "India (Punjabi)"},
    {82, "India (Marathi)"},
};

// The name numbered `number` in `table`, or nullptr.
template <size_t N> const char* NameOf(const NumberedName (&table)[N], unsigned number) {
    // Linear scan that returns the first matching entry, so NameOf(kCodePages, 16) gives "WPC1252"
    // and NameOf(kCodePages, 9) falls through to nullptr. Because entry.number is one byte, a
    // number above 255 never matches.
    for (const NumberedName& entry : table) {
        if (entry.number == number) {
            return entry.name;
        }
    }
    // Reached for any number with no entry, so callers must handle nullptr before printing the
    // name.
    return nullptr;
}
