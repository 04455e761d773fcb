// SPDX-License-Identifier: MIT
#include "cli/port_list.h"

#include "cli/json_text.h"
#include "ports/device_map.h"
#include "ports/device_text.h"
#include "ports/port_target.h"

namespace {

// The same words PortListJson writes as "leg". An empty string appears only for a value outside
// the enum.
const char* LegName(PortTarget::Leg leg) {
    switch (leg) {
    case PortTarget::Leg::DeviceFile:
        return "device";
    case PortTarget::Leg::Serial:
        return "serial";
    case PortTarget::Leg::Network:
        return "network";
    }
    return "";
}

// A built-in serial port is shown as "serial", the same word LegName uses for the serial leg.
const char* KindName(DetectedKind kind) {
    switch (kind) {
    case DetectedKind::UsbPrinter:
        return "usb-printer";
    case DetectedKind::UsbSerial:
        return "usb-serial";
    case DetectedKind::UsbModem:
        return "usb-modem";
    case DetectedKind::BuiltInSerial:
        return "serial";
    case DetectedKind::Bluetooth:
        return "bluetooth";
    }
    return "";
}

// One line of the text list: the fields joined by tabs, each with its control characters
// escaped, so that no value can end its field or its line early.
std::string Line(std::initializer_list<std::string_view> fields) {
    // Fields are joined by single tabs, with none before the first. Each field is escaped first,
    // so a tab inside a value cannot be read as a field boundary.
    std::string line;
    for (const std::string_view field : fields) {
        line += (line.empty() ? "" : "\t") + EscapedControls(field);
    }
    return line + "\n";
}

} // namespace

std::string PortListText(const DeviceMap& devices, const DetectionRoots& roots) {
    std::string text;
    // Each fixed port name, in kPortNames order, with the device the map resolves it to and how it
    // is reached.
    for (const PortName& port : kPortNames) {
        const auto target = ResolvePortText(port.name, devices);
        text += Line({port.name, target->device, LegName(target->leg)});
    }
    // Detection runs on each call, so the list shows the devices present at that moment.
    for (const DetectedDevice& device : DetectDevices(roots)) {
        text += Line({device.path, device.description, KindName(device.kind)});
    }
    return text;
}

std::string PortListJson(const DeviceMap& devices, const DetectionRoots& roots) {
    std::string json = "{\"ports\":[";
    for (const PortName& port : kPortNames) {
        const auto target = ResolvePortText(port.name, devices);
        // Only the first entry, found by its address, is written without a leading comma.
        json += std::string(&port == &kPortNames.front() ? "" : ",") +
                "{\"name\":" + JsonString(port.name) + ",\"device\":" + JsonString(target->device) +
                ",\"leg\":" + JsonString(LegName(target->leg)) + "}";
    }
    json += "],\"detected\":[";
    // Detected devices come as a sequence of their own, so a flag marks the first one instead of
    // an address.
    bool first = true;
    for (const DetectedDevice& device : DetectDevices(roots)) {
        json += std::string(first ? "" : ",") + "{\"path\":" + JsonString(device.path) +
                ",\"description\":" + JsonString(device.description) +
                ",\"kind\":" + JsonString(KindName(device.kind)) +
                ",\"accessible\":" + (device.accessible ? "true" : "false") +
                ",\"group\":" + JsonString(device.groupHint) + "}";
        first = false;
    }
    return json + "]}\n";
}
