// SPDX-License-Identifier: MIT
#include "ports/mapping_check.h"

#include "ports/device_map.h"
#include "ports/device_text.h"
#include "ports/network_address.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Bytes below 0x20 and DEL count as control characters; the cast to unsigned char keeps bytes of
// 0x80 and above, as in UTF-8 text, from counting.
bool IsControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

} // namespace

// The checks run in order and the first that fails names the problem, so a value with a tab at its
// end is reported for the control character, not for the blank.
std::optional<std::string> MappingProblem(std::string_view value) {
    if (std::any_of(value.begin(), value.end(), IsControl)) {
        return "it has a control character (a tab or a line break) in it";
    }
    // Trimming removes blanks only at the two ends, so any change in length means one was there.
    if (TrimAscii(value).size() != value.size()) {
        return "it has a blank at its start or end";
    }
    // A value beginning with / is taken without further checks; anything else must parse as a
    // network address.
    if (!value.starts_with('/') && !ParseNetworkAddress(value)) {
        return "it is neither a device path beginning with / nor a network printer";
    }
    return std::nullopt;
}

std::vector<RefusedMapping> RefusedMappingsInEnvironment() {
    std::vector<RefusedMapping> refused;
    for (const PortName& port : kPortNames) {
        const std::string variable = std::string("PRINTER_TEST_") + port.name;
        const char* value = std::getenv(variable.c_str());
        // Unset and empty variables are skipped: those ports keep their default device.
        if (value == nullptr || *value == '\0') {
            continue;
        }
        if (std::optional<std::string> problem = MappingProblem(value)) {
            refused.push_back({variable, value, std::move(*problem)});
        }
    }
    return refused;
}

MappingRefusal DescribeRefusedMappings(const std::vector<RefusedMapping>& refused) {
    std::string names;
    std::string detail;
    for (const RefusedMapping& mapping : refused) {
        names += (names.empty() ? "" : ", ") + mapping.variable;
        detail += mapping.variable + "=\u201c" + EscapedControls(mapping.value) +
                  "\u201d: " + mapping.problem + "\n";
    }
    // The closing advice is worded for one variable or for several, as is the message below it.
    detail += "Set " + std::string(refused.size() == 1 ? "it" : "each") +
              " to a device path (/dev/usb/lp0, /dev/ttyUSB0) or a network printer "
              "(tcp://192.168.1.50:9100), or unset it for the port's default device, and start "
              "printer-test again.";
    const std::string message = refused.size() == 1
                                    ? "The port mapping " + names + " cannot be used"
                                    : "The port mappings " + names + " cannot be used";
    return {message, detail};
}
