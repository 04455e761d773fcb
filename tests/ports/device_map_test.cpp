// SPDX-License-Identifier: MIT
#include "ports/device_map.h"
#include "ports/mapping_check.h"
#include "tests/support/test_names.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct NameCase {
    std::string text;
    // nullptr in `matched` means the text names no port.
    const char* matched; // nullptr: no port name
};

void PrintTo(const NameCase& c, std::ostream* out) {
    *out << '[' << c.text << "] -> " << (c.matched ? c.matched : "none");
}

class FindPortNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(FindPortNameTest, WholeTextExactCase) {
    const PortName* port = FindPortName(GetParam().text);
    if (GetParam().matched == nullptr) {
        EXPECT_EQ(port, nullptr) << "[" << GetParam().text << "]";
    } else {
        ASSERT_NE(port, nullptr) << "[" << GetParam().text << "]";
        EXPECT_STREQ(port->name, GetParam().matched);
    }
}

// Only the exact upper-case names match: lower case, surrounding blanks, the empty string and COM5
// all give no port.
INSTANTIATE_TEST_SUITE_P(Texts, FindPortNameTest,
                         testing::Values(NameCase{"LPT1", "LPT1"}, NameCase{"LPT2", "LPT2"},
                                         NameCase{"COM1", "COM1"}, NameCase{"COM4", "COM4"},
                                         NameCase{"lpt1", nullptr}, NameCase{" LPT1", nullptr},
                                         NameCase{"LPT1 ", nullptr}, NameCase{"COM5", nullptr},
                                         NameCase{"", nullptr}, NameCase{"   ", nullptr}),
                         [](const auto& info) { return NameFor(info.param.text); });

TEST(DeviceMapTest, DefaultsAndEnvironmentOverrides) {
    // Variables are set before FromEnvironment and removed right after it, so later tests see an
    // unchanged environment.
    setenv("PRINTER_TEST_LPT1", "/dev/usb/lp0", 1);
    setenv("PRINTER_TEST_COM1", "/dev/ttyUSB0", 1);
    // An empty value counts as unset, so COM2 keeps its default below.
    setenv("PRINTER_TEST_COM2", "", 1); // empty: the default stays
    const DeviceMap map = DeviceMap::FromEnvironment();
    unsetenv("PRINTER_TEST_LPT1");
    unsetenv("PRINTER_TEST_COM1");
    unsetenv("PRINTER_TEST_COM2");

    EXPECT_EQ(map.DeviceFor("LPT1"), "/dev/usb/lp0");
    EXPECT_EQ(map.DeviceFor("LPT2"), "/dev/lp1");
    EXPECT_EQ(map.DeviceFor("COM1"), "/dev/ttyUSB0");
    // Defaults map COMn to /dev/ttyS(n-1) and LPT2 to /dev/lp1; COM5 has no port, so its device is
    // empty.
    EXPECT_EQ(map.DeviceFor("COM2"), "/dev/ttyS1");
    EXPECT_EQ(map.DeviceFor("COM4"), "/dev/ttyS3");
    EXPECT_EQ(map.DeviceFor("COM5"), "");
}

struct MappingCase {
    std::string value;
    std::string problem; // a part of it; empty: the mapping is used
};

void PrintTo(const MappingCase& c, std::ostream* out) {
    *out << '[' << c.value << ']';
}

class MappingProblemTest : public testing::TestWithParam<MappingCase> {};

// A mapping leads to a device path or a network printer; anything else would be opened relative
// to the working folder, or fail later as a missing file.
TEST_P(MappingProblemTest, APathOrANetworkPrinterOnly) {
    const std::optional<std::string> problem = MappingProblem(GetParam().value);
    // When no problem is expected, both sides must be empty; when one is, the right side is "?" if
    // the problem is missing, so absent versus "?" fails and present compares equal.
    EXPECT_EQ(problem.value_or(""), GetParam().problem.empty() ? "" : problem.value_or("?"));
    if (!GetParam().problem.empty()) {
        ASSERT_TRUE(problem.has_value());
        EXPECT_NE(problem->find(GetParam().problem), std::string::npos) << *problem;
    }
}

// Quotes, a non-UTF-8 byte and inner blanks are allowed in a path, and host:port or a bracketed
// IPv6 address counts as a network printer, but a bare host name does not; the last case shows an
// embedded line break that could smuggle in a second mapping.
INSTANTIATE_TEST_SUITE_P(
    Values, MappingProblemTest,
    testing::Values(MappingCase{"/dev/usb/lp0", ""}, MappingCase{"/tmp/a\"c\xFF", ""},
                    MappingCase{"/tmp/with blank/x", ""}, MappingCase{"tcp://printer.local", ""},
                    MappingCase{"192.168.1.50:9100", ""}, MappingCase{"[::1]:9100", ""},
                    MappingCase{"lp0", "neither a device path"},
                    MappingCase{"COM1", "neither a device path"},
                    MappingCase{"./capture.bin", "neither a device path"},
                    MappingCase{"~/capture.bin", "neither a device path"},
                    MappingCase{"printer.local", "neither a device path"},
                    MappingCase{"tcp://127.0.0.1:1 ", "a blank at its start or end"},
                    MappingCase{" /dev/lp0", "a blank at its start or end"},
                    MappingCase{"/dev/ttyUSB0\r", "control character"},
                    MappingCase{"/tmp/a\tb", "control character"},
                    MappingCase{"/dev/lp0\nCOM1\t/dev/forged", "control character"}),
    [](const auto& info) { return NameFor(info.param.value); });

TEST(MappingCheckTest, TheRefusalNamesEachVariableAndItsValue) {
    setenv("PRINTER_TEST_LPT1", "lp0", 1);
    setenv("PRINTER_TEST_LPT2", "/dev/usb/lp1", 1);
    setenv("PRINTER_TEST_COM3", "/dev/ttyUSB0\n", 1);
    setenv("PRINTER_TEST_COM4", "", 1);
    // Only LPT1 and COM3 are refused: LPT2 is a valid path and an empty COM4 counts as unset.
    const std::vector<RefusedMapping> refused = RefusedMappingsInEnvironment();
    for (const char* name : {"LPT1", "LPT2", "COM3", "COM4"}) {
        unsetenv((std::string("PRINTER_TEST_") + name).c_str());
    }
    ASSERT_EQ(refused.size(), 2u);
    // Refusals come in port order, LPT before COM, not in the order the variables were set.
    EXPECT_EQ(refused[0].variable, "PRINTER_TEST_LPT1");
    EXPECT_EQ(refused[1].variable, "PRINTER_TEST_COM3");
    const MappingRefusal text = DescribeRefusedMappings(refused);
    EXPECT_EQ(text.message,
              "The port mappings PRINTER_TEST_LPT1, PRINTER_TEST_COM3 cannot be used");
    EXPECT_NE(text.detail.find("PRINTER_TEST_LPT1=\u201clp0\u201d: it is neither"),
              std::string::npos)
        << text.detail;
    // The line break is shown, not acted on.
    EXPECT_NE(text.detail.find("PRINTER_TEST_COM3=\u201c/dev/ttyUSB0\\n\u201d"), std::string::npos)
        << text.detail;
    // One refusal gives the singular "mapping", two give the plural with the names joined by
    // commas.
    EXPECT_EQ(DescribeRefusedMappings({refused[0]}).message,
              "The port mapping PRINTER_TEST_LPT1 cannot be used");
}

} // namespace
