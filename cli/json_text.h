// SPDX-License-Identifier: MIT
#pragma once

#include "cli/utf8_text.h"

#include <cstdio>
#include <string>
#include <string_view>

// `text` as a JSON string, quotes included. Quotes, backslashes and control characters are
// escaped; UTF-8 passes unchanged, and each byte that is not part of valid UTF-8 (a device path
// or description as the system gave it) becomes U+FFFD, so that the whole stays valid JSON.
inline std::string JsonString(std::string_view text) {
    std::string out = "\"";
    while (!text.empty()) {
        const auto c = static_cast<unsigned char>(text.front());
        const size_t length = Utf8SequenceLength(text);
        if (length == 0) {
            out += "\\ufffd";
        } else if (c == '"' || c == '\\') {
            out += {'\\', static_cast<char>(c)};
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += text.substr(0, length);
        }
        text.remove_prefix(length == 0 ? 1 : length);
    }
    return out + "\"";
}
