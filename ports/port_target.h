// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>

class DeviceMap;

// What a port text names, worked out once; everything after works on this, never on the text.
//
// The grammar, tried in this order on the whole text, exactly and case-sensitively:
//   1. one of the six port names LPT1, LPT2, COM1 ... COM4: the device it is mapped to
//      (PRINTER_TEST_<NAME>), which may itself be a network printer ("tcp://...");
//   2. a text that begins with "/": a device or file path;
//   3. a network printer: "tcp://HOST[:PORT]", an IPv4 literal or a bracketed IPv6 literal,
//      each with an optional ":PORT" (port 9100 when none is given).
// Anything else (an empty text, "com1", " COM1", "COM5") names nothing.
struct PortTarget {
    enum class Leg {
        DeviceFile, // the device channel: parallel ports, USB printers, FIFOs, capture files
        Serial,     // the serial layer: COM1-COM4 and every terminal device
        Network,    // raw TCP to a network printer
    };
    Leg leg;
    std::string name;   // the port text as given: "COM1", "/dev/ttyUSB0", "10.0.0.7"
    std::string device; // DeviceFile, Serial: the path; Network: the address text
};

std::optional<PortTarget> ResolvePortText(std::string_view text, const DeviceMap& devices);

// Whether `path` is a terminal (a serial port, a USB-serial adapter, a pseudo-terminal), told
// from the device node and sysfs without opening it.
bool IsTerminalDevice(const std::string& path);
