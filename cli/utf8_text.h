// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string_view>

// The length of the well-formed UTF-8 sequence that `text` starts with; 0 when it starts with
// none (a stray continuation byte, a cut or overlong sequence, a surrogate, past U+10FFFF).
inline size_t Utf8SequenceLength(std::string_view text) {
    const auto at = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    if (text.empty()) {
        return 0;
    }
    const unsigned char lead = at(0);
    if (lead < 0x80) {
        return 1;
    }
    const size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                          : lead >= 0xE0 && lead <= 0xEF ? 3
                          : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                         : 0;
    // The second byte's range is narrower after the leads that could start an overlong form, a
    // surrogate or a code point past U+10FFFF.
    const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    if (length == 0 || text.size() < length || at(1) < low || at(1) > high) {
        return 0;
    }
    for (size_t i = 2; i < length; ++i) {
        if (at(i) < 0x80 || at(i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

inline bool IsUtf8(std::string_view text) {
    for (size_t length; !text.empty(); text.remove_prefix(length)) {
        if ((length = Utf8SequenceLength(text)) == 0) {
            return false;
        }
    }
    return true;
}
