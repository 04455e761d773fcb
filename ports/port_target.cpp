// SPDX-License-Identifier: MIT
#include "ports/port_target.h"

#include "ports/device_map.h"
#include "ports/network_address.h"

namespace {

// A device or file path, or a network printer; nullopt for any other text.
std::optional<PortTarget> TargetOfText(std::string_view text, PortTarget::Leg pathLeg) {
    if (text.starts_with('/')) {
        return PortTarget{pathLeg, std::string(text), std::string(text)};
    }
    if (ParseNetworkAddress(text)) {
        return PortTarget{PortTarget::Leg::Network, std::string(text), std::string(text)};
    }
    return std::nullopt;
}

} // namespace

std::optional<PortTarget> ResolvePortText(std::string_view text, const DeviceMap& devices) {
    if (const PortName* port = FindPortName(text)) {
        const std::string mapped = devices.DeviceFor(port->name);
        const auto leg = port->kind == PortKind::Parallel ? PortTarget::Leg::DeviceFile
                                                          : PortTarget::Leg::Serial;
        // A mapping is a path for the port's own leg, or a network printer.
        if (ParseNetworkAddress(mapped) && !mapped.starts_with('/')) {
            return PortTarget{PortTarget::Leg::Network, port->name, mapped};
        }
        return PortTarget{leg, port->name, mapped};
    }
    if (text.starts_with('/')) {
        const std::string path(text);
        return TargetOfText(text, IsTerminalDevice(path) ? PortTarget::Leg::Serial
                                                         : PortTarget::Leg::DeviceFile);
    }
    return TargetOfText(text, PortTarget::Leg::DeviceFile);
}
