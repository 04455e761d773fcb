// SPDX-License-Identifier: MIT
// The text port list is one line per port or device, three fields separated by tabs, whatever
// bytes a device path or description holds.
#include "cli/port_list.h"
#include "ports/device_map.h"
#include "ports/device_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

TEST(PortListTextTest, ControlCharactersAreEscapedNotActedOn) {
    DeviceMap devices;
    devices.Set("LPT1", "/tmp/a\tb\nCOM9\t/dev/forged\tserial");
    devices.Set("COM2", "/tmp/back\\slash\x1b[2J\x7f");
    const std::filesystem::path nowhere =
        std::filesystem::temp_directory_path() / "pt-no-such-root";
    const std::string list = PortListText(devices, {nowhere / "sys", nowhere / "dev"});
    ASSERT_EQ(std::count(list.begin(), list.end(), '\n'), 6) << list;
    EXPECT_NE(list.find("LPT1\t/tmp/a\\tb\\nCOM9\\t/dev/forged\\tserial\tdevice\n"),
              std::string::npos)
        << list;
    EXPECT_NE(list.find("COM2\t/tmp/back\\\\slash\\x1b[2J\\x7f\tserial\n"), std::string::npos)
        << list;
    EXPECT_EQ(std::count(list.begin(), list.end(), '\t'), 12) << list;
}

TEST(EscapedControlsTest, EachControlByteAndBackslash) {
    EXPECT_EQ(EscapedControls("plain /dev/usb/lp0 \xC3\xA9"), "plain /dev/usb/lp0 \xC3\xA9");
    EXPECT_EQ(EscapedControls(std::string("\t\n\r\\\x01\x1f\x7f\0", 8)),
              "\\t\\n\\r\\\\\\x01\\x1f\\x7f\\x00");
}

} // namespace
