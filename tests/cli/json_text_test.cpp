// SPDX-License-Identifier: MIT
// JSON strings from texts as the system gives them: device paths and descriptions may hold any
// byte, and the JSON must stay valid whatever they hold.
#include "cli/json_text.h"

#include <gtest/gtest.h>

namespace {

struct JsonCase {
    std::string name;
    std::string text;
    std::string json;
};

void PrintTo(const JsonCase& c, std::ostream* out) {
    *out << c.name;
}

class JsonStringTest : public testing::TestWithParam<JsonCase> {};

TEST_P(JsonStringTest, Escapes) {
    EXPECT_EQ(JsonString(GetParam().text), GetParam().json);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, JsonStringTest,
    testing::Values(
        JsonCase{"QuoteAndBackslash", "a\"b\\c", R"("a\"b\\c")"},
        JsonCase{"Controls", std::string("\x01\x1f\n\t\0x", 6), R"("\u0001\u001f\n\t\u0000x")"},
        JsonCase{"Utf8PassesUnchanged", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x7F",
                 "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x7F\""},
        JsonCase{"HighestCodePoint", "\xF4\x8F\xBF\xBF", "\"\xF4\x8F\xBF\xBF\""},
        JsonCase{"StrayBytes", "a\xFF\xFE\x80z", R"("a\ufffd\ufffd\ufffdz")"},
        JsonCase{"CutSequence", "\xE2\x82", R"("\ufffd\ufffd")"},
        JsonCase{"CutSequenceBeforeAscii", "\xE2\x82\"", R"("\ufffd\ufffd\"")"},
        JsonCase{"Overlong", "\xC0\xAF\xE0\x80\xAF", R"("\ufffd\ufffd\ufffd\ufffd\ufffd")"},
        JsonCase{"Surrogate", "\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},
        JsonCase{"PastTheLastCodePoint", "\xF4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"}),
    [](const auto& info) { return info.param.name; });

} // namespace
