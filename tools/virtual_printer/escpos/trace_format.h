// SPDX-License-Identifier: MIT
#pragma once

#include "tools/virtual_printer/escpos/decoder.h"

#include <string>

// The name of an event and what it does, e.g. {"ESC d 6", "print and feed 6 lines"},
// {"ESC t 19", "code page PC858"}, {"GS ! 0x11", "double width and height"}.
struct Described {
    std::string mnemonic;
    std::string meaning;
};
Described DescribeEvent(const Event& event);

// The bytes in hex pairs ("1D 56 42 18"), at most `limit` of them, then " ..." if there are more.
std::string HexBytes(const Bytes& bytes, size_t limit);

// One byte as "0x1B".
std::string HexByte(unsigned byte);

// The note naming the trace's columns (printed as "# ..." once before the first trace line).
std::string TraceHeader();

// One trace line: offset in the stream (hex), the bytes in hex (the first 12), the mnemonic
// and its meaning, then `answer` (what the printer answered, e.g. " → 12: paper present") if
// any. A text run shows the characters it prints in the code page and international set in
// force (ESC t, ESC R numbers), shortened with its length past kShownText characters. No line
// is longer than about 140 characters, whatever the event.
std::string TraceLine(const Event& event, const std::string& answer = {}, int codePage = 0,
                      int international = 0);

inline constexpr size_t kShownText = 48; // one line of font A
