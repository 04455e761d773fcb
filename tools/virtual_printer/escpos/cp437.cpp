// SPDX-License-Identifier: MIT
#include "tools/virtual_printer/escpos/cp437.h"

// Bytes below 0x80 pass through; others take their code point from kCp437High. UTF-8 then writes
// one, two or three bytes, so U+00E9 becomes C3 A9.
std::string Cp437ToUtf8(unsigned char byte) {
    const char32_t cp = byte < 0x80 ? byte : kCp437High[byte - 0x80];
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}
