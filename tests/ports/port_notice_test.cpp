// SPDX-License-Identifier: MIT
// The notice's advice fits the text that was typed, and every text it offers to type instead is
// one the port box takes.
#include "ports/device_map.h"
#include "ports/failure_detail.h"
#include "ports/port_notice.h"
#include "ports/port_target.h"
#include "tests/support/test_names.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// One text that must name no port, with a fragment its reason has to contain and the first
// suggestion expected; an empty `suggested` means the notice must offer nothing.
struct NoticeCase {
    std::string text;
    std::string reason;    // a part of the reason
    // The prefix is swapped at run time for the working folder, so "CWD/out/receipt.prn" becomes
    // current_path() joined with "out/receipt.prn" and the expectation holds wherever the tests
    // run.
    std::string suggested; // the first text it offers; "CWD/" stands for the current folder
};

// A failing case prints its typed text between brackets, so blanks such as the one in "COM1 " stay
// visible.
void PrintTo(const NoticeCase& c, std::ostream* out) {
    *out << '[' << c.text << ']';
}

// The result changes with the working directory, so it is built when the case runs, not when the
// table is made.
std::string InCurrentFolder(const std::string& name) {
    return (std::filesystem::current_path() / name).string();
}

// Each text here must fail ResolvePortText with an empty DeviceMap; several unrelated texts, such
// as "COM5" and "printer", are expected to fall back to suggesting LPT1.
const NoticeCase kCases[] = {
    {"COM1:", "without \\\\.\\ before them or a colon after them", "COM1"},
    {"LPT1:", "or a colon after them", "LPT1"},
    {"\\\\.\\COM1", "without \\\\.\\ before them", "COM1"},
    {"com2", "case included", "COM2"},
    {"COM5", "LPT1, LPT2 and COM1 to COM4", "LPT1"},
    {"C:\\receipt.bin", "a path beginning with /", "CWD/receipt.bin"},
    {"C:/print/receipt.bin", "a path beginning with /", "CWD/receipt.bin"},
    {"receipt.bin", "whole path, beginning with /", "CWD/receipt.bin"},
    {"out/receipt.prn", "whole path, beginning with /", "CWD/out/receipt.prn"},
    {"dev/usb/lp0", "a device is named by its whole path", "/dev/usb/lp0"},
    {"127.0.0.1:0", "from 1 to 65535", "127.0.0.1:9100"},
    {"127.0.0.1:65536", "from 1 to 65535", "127.0.0.1:9100"},
    {"10.0.0.1:09100", "without leading zeros", "10.0.0.1:9100"},
    {"10.0.0.1:", "from 1 to 65535", "10.0.0.1:9100"},
    {"[::1]:0", "from 1 to 65535", "[::1]:9100"},
    {"tcp://printer.local:070000", "from 1 to 65535", "tcp://printer.local:9100"},
    {"::1", "between brackets", "[::1]"},
    {"fe80::1%eth0", "between brackets", "[fe80::1%eth0]"},
    {"tcp://::1", "between brackets", "tcp://[::1]"},
    {"[::1%]", "after % is missing", "[::1]"},
    {"[fe80::1%]:9101", "after % is missing", "[fe80::1%eth0]:9101"},
    {"tcp://0x7f000001:9100", "127.0.0.1 written in hexadecimal", "tcp://127.0.0.1:9100"},
    {"0x7f.0.0.0x1", "127.0.0.1 written in hexadecimal", "127.0.0.1"},
    {"127.0.0.0x1:631", "127.0.0.1 written in hexadecimal", "127.0.0.1:631"},
    {"10.1.1", "four numbers", "192.168.1.50"},
    {"192.168.01.50", "without leading zeros", "192.168.1.50"},
    {"printer.local:9100", "needs tcp://", "tcp://printer.local:9100"},
    {"printer", "port names are exact", "LPT1"},
    {"tcp://printer/queue", "no network printer", "tcp://printer.local"},
    {"COM1 ", "blank", "COM1"},
    {" printer.local", "blank", ""},
    {"", "No port is chosen", ""},
};

class NoticeAdviceTest : public testing::TestWithParam<NoticeCase> {};

TEST_P(NoticeAdviceTest, FitsTheTextAndEverySuggestionNamesAPort) {
    const NoticeCase& c = GetParam();
    // The assert ends the case at once, so no advice is judged for a text that does in fact name a
    // port.
    ASSERT_FALSE(ResolvePortText(c.text, DeviceMap())) << "the case names a port";
    const NoticeAdvice notice = AdviseOnPortText(c.text);
    // Only a fragment is sought, so the reason's wording around it may change without breaking the
    // case.
    EXPECT_NE(notice.reason.find(c.reason), std::string::npos) << notice.reason;
    const std::string first =
        c.suggested.starts_with("CWD/") ? InCurrentFolder(c.suggested.substr(4)) : c.suggested;
    // With no suggestion, "" is compared, which matches the cases whose `suggested` is empty; the
    // full advice is printed on failure.
    EXPECT_EQ(notice.suggested.empty() ? "" : notice.suggested.front(), first) << notice.advice;
    // Every suggestion, not only the first, must resolve to a port with an empty DeviceMap and
    // appear word for word in the advice text.
    for (const std::string& text : notice.suggested) {
        EXPECT_TRUE(ResolvePortText(text, DeviceMap()).has_value())
            << "suggests " << text << ", which names no port";
        EXPECT_NE(notice.advice.find(text), std::string::npos)
            << text << " is not in the advice: " << notice.advice;
    }
    // The detail beneath the notice is this advice.
    const FailureDetail detail = DescribeNotice(c.text);
    EXPECT_EQ(detail.reason, notice.reason);
    EXPECT_EQ(detail.advice, notice.advice);
}

// Test names come from NameFor, because the raw texts hold colons, slashes and blanks that a gtest
// name cannot contain.
INSTANTIATE_TEST_SUITE_P(Texts, NoticeAdviceTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return NameFor(info.param.text); });

} // namespace
