// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <string>
#include <string_view>

// The characters a receipt printer prints for the bytes of a text run, by the code page that
// ESC t selected (numbered as in code_pages.h) and the international character set of ESC R.
// The tables come from ICU's converters where one has the printer's table, and from this
// file where none has (the Katakana page's graphics, PC853, PC857's euro sign).
//
// A byte whose character the printer's table leaves empty, and every byte of a code page
// known by name but without a table here (the Thai and Indian pages, user-defined pages), is
// kNoCharacter: whoever draws shows it as an empty box.
inline constexpr char32_t kNoCharacter = 0;

using CharacterTable = std::array<char32_t, 256>;

// The table of ESC t `codePage`; PC437's for a number the printer does not know (the model
// keeps the last known one, so this is only for callers that skip it).
const CharacterTable& CodePageTable(int codePage);
// Whether ESC t `codePage` selects a table that this printer knows by name.
bool KnownCodePage(int codePage);
bool KnownInternationalSet(int set);

// The character printed for `byte` (0x20-0xFF), `table` being the code page's table.
char32_t PrintedCharacter(const CharacterTable& table, int international, unsigned char byte);
// The text a run of bytes prints, as UTF-8; an empty cell as U+FFFD.
std::string PrintedText(std::string_view bytes, int codePage, int international);
