// SPDX-License-Identifier: MIT
#include "ports/printer_links.h"

#include "commands/errors.h"
#include "ports/device/device_channel.h"
#include "ports/device_text.h"
#include "ports/network/network_channel.h"
#include "ports/serial/serial_port.h"

#include <algorithm>
#include <cerrno>

namespace {

// The length bound handed to OneLineText for the manufacturer and for the model read from a device
// ID.
constexpr size_t kLongestName = 80;

// Time left until `deadline` in whole milliseconds, rounded up and never negative: 1.2 ms left
// gives 2 ms, and a deadline already passed gives 0.
std::chrono::milliseconds Until(QueryClock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - QueryClock::now());
    return std::max(left, std::chrono::milliseconds(0));
}

} // namespace

// Flow control goes off as soon as the link is made. SerialPort::SetOutputFlowControl does nothing
// on a closed port, so a link on a closed port changes nothing.
SerialLink::SerialLink(SerialPort& port) : port_(port) {
    port_.SetOutputFlowControl(false);
}

// The swallowed ActionError keeps the destructor from throwing. A destructor that throws while an
// exception is already unwinding the stack ends the program.
SerialLink::~SerialLink() {
    try {
        port_.SetOutputFlowControl(true);
    } catch (const ActionError&) {
        // The port is closed after the questions, or by its next open: both restore it.
    }
}

int SerialLink::BitsPerSecond() const {
    return BaudRateValue(port_.CurrentBaudRate());
}

// Only a timeout on the write step counts as "not written by the deadline" and gives false. Every
// other serial failure reaches the caller. A deadline already passed is handed on as a 0 ms limit.
bool SerialLink::Write(const Bytes& bytes, QueryClock::time_point deadline) {
    try {
        port_.Write(bytes, Until(deadline));
    } catch (const SerialPortError& failure) {
        if (failure.Step() == SerialStep::Write && failure.ErrorNumber() == ETIMEDOUT) {
            return false;
        }
        throw;
    }
    return true;
}

Bytes SerialLink::Read(QueryClock::time_point deadline) {
    return port_.Read(deadline);
}

void SerialLink::DiscardInput() {
    port_.DiscardInput();
}

// False for a speed missing from the table (250000, say) and for EINVAL while setting the line,
// which the driver refuses. On a closed port the speed is only stored and true is returned.
bool SerialLink::SetLineSpeed(int bitsPerSecond) {
    const std::optional<BaudRate> rate = BaudRateOfValue(bitsPerSecond);
    if (!rate) {
        return false;
    }
    try {
        port_.SetBaudRate(*rate);
    } catch (const SerialPortError& failure) {
        if (failure.Step() == SerialStep::SetLineSettings && failure.ErrorNumber() == EINVAL) {
            return false; // a speed this driver does not offer
        }
        throw;
    }
    return true;
}

bool DeviceLink::CanReply() const {
    return channel_.RepliesPossible();
}

bool DeviceLink::Write(const Bytes& bytes, QueryClock::time_point deadline) {
    return channel_.WriteWithin(bytes, deadline);
}

Bytes DeviceLink::Read(QueryClock::time_point deadline) {
    return channel_.Read(deadline);
}

void DeviceLink::DiscardInput() {
    channel_.DiscardInput();
}

// Only a UsbPrinter channel is reported as Usb. Every other device kind with status bits counts as
// a parallel port.
std::optional<PortLines> DeviceLink::ReadPortLines() {
    const std::optional<uint8_t> bits = channel_.PortStatus();
    if (!bits) {
        return std::nullopt;
    }
    const bool usb = channel_.DeviceKind() == DeviceChannel::Kind::UsbPrinter;
    return PortLines{usb ? PortLines::Kind::Usb : PortLines::Kind::Parallel, *bits};
}

// Nothing is returned for an empty ID or when both names are empty. A device ID with only one of
// them keeps the other as an empty text.
std::optional<DeviceNames> DeviceLink::ReadDeviceNames() {
    const std::string id = channel_.DeviceId();
    if (id.empty()) {
        return std::nullopt;
    }
    const Ieee1284Names names = ParseIeee1284Id(id);
    if (names.manufacturer.empty() && names.model.empty()) {
        return std::nullopt;
    }
    return DeviceNames{OneLineText(names.manufacturer, kLongestName),
                       OneLineText(names.model, kLongestName)};
}

bool NetworkLink::Write(const Bytes& bytes, QueryClock::time_point deadline) {
    return channel_.WriteWithin(bytes, deadline);
}

Bytes NetworkLink::Read(QueryClock::time_point deadline) {
    return channel_.Read(deadline);
}

void NetworkLink::DiscardInput() {
    channel_.DiscardInput();
}
