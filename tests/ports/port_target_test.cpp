// SPDX-License-Identifier: MIT
#include "ports/device_map.h"
#include "ports/port_target.h"
#include "tests/support/pty_printer.h"
#include "tests/support/test_names.h"

#include <gtest/gtest.h>

namespace {

using Leg = PortTarget::Leg;

// A text with the leg and device it should resolve to; `device` is ignored when `leg` is nullopt.
struct TextCase {
    std::string text;
    std::optional<Leg> leg; // nullopt: names nothing
    std::string device;
};

void PrintTo(const TextCase& c, std::ostream* out) {
    *out << '[' << c.text << ']';
}

class ResolvePortTextTest : public testing::TestWithParam<TextCase> {};

// Only LPT2, COM2 and COM3 are mapped, so the LPT1 and COM1 cases show the defaults /dev/lp0 and
// /dev/ttyS0.
TEST_P(ResolvePortTextTest, NamesItsLegAndDevice) {
    DeviceMap devices;
    devices.Set("LPT2", "tcp://127.0.0.1:9100");
    devices.Set("COM2", "/dev/ttyUSB0");
    devices.Set("COM3", "[::1]:9101");
    const std::optional<PortTarget> target = ResolvePortText(GetParam().text, devices);
    // For a text that names nothing, the only check is that no target comes back.
    if (!GetParam().leg) {
        EXPECT_FALSE(target.has_value());
        return;
    }
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(target->leg, *GetParam().leg);
    // The name stays exactly as typed, while the device is what it resolved or mapped to.
    EXPECT_EQ(target->name, GetParam().text);
    EXPECT_EQ(target->device, GetParam().device);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ResolvePortTextTest,
    testing::Values(
        TextCase{"LPT1", Leg::DeviceFile, "/dev/lp0"},
        TextCase{"LPT2", Leg::Network, "tcp://127.0.0.1:9100"},
        TextCase{"COM1", Leg::Serial, "/dev/ttyS0"},
        TextCase{"COM2", Leg::Serial, "/dev/ttyUSB0"}, // a port name keeps its own leg
        TextCase{"COM3", Leg::Network, "[::1]:9101"},
        TextCase{"/dev/null", Leg::DeviceFile, "/dev/null"}, // a character device, no tty
        TextCase{"/dev/tty", Leg::Serial, "/dev/tty"},       // a tty, found through sysfs
        TextCase{"/tmp/capture.bin", Leg::DeviceFile, "/tmp/capture.bin"},
        TextCase{"/dev/printer-test-missing", Leg::DeviceFile, "/dev/printer-test-missing"},
        TextCase{"127.0.0.1", Leg::Network, "127.0.0.1"},
        TextCase{"192.168.1.50:9100", Leg::Network, "192.168.1.50:9100"},
        TextCase{"[::1]:9100", Leg::Network, "[::1]:9100"},
        TextCase{"tcp://printer.local", Leg::Network, "tcp://printer.local"},
        TextCase{"", std::nullopt, ""}, TextCase{"com1", std::nullopt, ""},
        TextCase{" COM1", std::nullopt, ""}, TextCase{"COM5", std::nullopt, ""},
        TextCase{"printer.local", std::nullopt, ""}, TextCase{"dev/lp0", std::nullopt, ""},
        TextCase{"::1", std::nullopt, ""}),
    [](const auto& info) { return NameFor(info.param.text); });

// A pseudo-terminal's slave path resolves to the serial leg even with no mapping; /dev/zero, a
// character device that is not a tty, and the directory /tmp are not terminals.
TEST(ResolvePortTextTest, APseudoTerminalTakesTheSerialLeg) {
    PtyPrinter printer;
    const auto target = ResolvePortText(printer.SlavePath(), DeviceMap());
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(target->leg, Leg::Serial);
    EXPECT_TRUE(IsTerminalDevice(printer.SlavePath()));
    EXPECT_FALSE(IsTerminalDevice("/dev/zero"));
    EXPECT_FALSE(IsTerminalDevice("/tmp"));
}

} // namespace
