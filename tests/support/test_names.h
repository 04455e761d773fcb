// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

// A test-name fragment for any text: letters and digits kept, every other byte spelled out, so
// that a case reads "Dollar41" or "Sp7" in ctest's list instead of raw bytes.
inline std::string NameFor(std::string_view text) {
    if (text.empty()) {
        return "Empty";
    }
    std::string name;
    for (unsigned char c : text) {
        if (std::isalnum(c)) {
            name += static_cast<char>(c);
            continue;
        }
        switch (c) {
        case ' ':
            name += "Sp";
            break;
        case '-':
            name += "Minus";
            break;
        case '+':
            name += "Plus";
            break;
        case '$':
            name += "Dollar";
            break;
        case '.':
            name += "Dot";
            break;
        default:
            char hex[8];
            std::snprintf(hex, sizeof hex, "_%02X", c);
            name += hex;
        }
    }
    return name;
}

// The name generator for parameter structs that carry a `name`.
struct ByName {
    template <typename T> std::string operator()(const testing::TestParamInfo<T>& info) const {
        return info.param.name;
    }
};

// The name generator for text parameters.
struct ByText {
    std::string operator()(const testing::TestParamInfo<std::string>& info) const {
        return NameFor(info.param);
    }
};
