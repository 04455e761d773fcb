// SPDX-License-Identifier: MIT
#include "ports/serial/serial_port.h"

#include "commands/errors.h"
#include "ports/device_map.h"
#include "ports/serial/serial_device.h"

#include <array>
#include <cerrno>

namespace {

// One row per speed: the enum value, the text matched by BaudRateFromText, and the rate in bits
// per second.
struct BaudEntry {
    BaudRate rate;
    const char* name;
    int bitsPerSecond;
};

// The rows must follow the enum's order, because BaudRateValue indexes the table by the enum's
// numeric value. Custom comes first and runs at kCustomBaudRate.
constexpr std::array<BaudEntry, 16> kBaudRates{{
    {BaudRate::custom, "Custom", kCustomBaudRate},
    {BaudRate::b110, "110", 110},
    {BaudRate::b300, "300", 300},
    {BaudRate::b600, "600", 600},
    {BaudRate::b1200, "1200", 1200},
    {BaudRate::b2400, "2400", 2400},
    {BaudRate::b4800, "4800", 4800},
    {BaudRate::b9600, "9600", 9600},
    {BaudRate::b14400, "14400", 14400},
    {BaudRate::b19200, "19200", 19200},
    {BaudRate::b38400, "38400", 38400},
    {BaudRate::b56000, "56000", 56000},
    {BaudRate::b57600, "57600", 57600},
    {BaudRate::b115200, "115200", 115200},
    {BaudRate::b128000, "128000", 128000},
    {BaudRate::b256000, "256000", 256000},
}};

// Only a-z is changed, without locale, so the match does not depend on the system's language
// settings.
char UpperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (UpperAscii(a[i]) != UpperAscii(b[i])) {
            return false;
        }
    }
    return true;
}

// The default write limit: 4 bytes allow 4 × 100 + 1000 = 1400 ms.
constexpr std::chrono::milliseconds kWritePerByte{100};
constexpr std::chrono::milliseconds kWriteConstant{1000};

} // namespace

// The first row whose name matches wins, in table order. "custom" matches "Custom". An unknown or
// empty text falls back to b9600.
BaudRate BaudRateFromText(std::string_view text) {
    for (const BaudEntry& entry : kBaudRates) {
        if (EqualIgnoringAsciiCase(text, entry.name)) {
            return entry.rate;
        }
    }
    return BaudRate::b9600;
}

int BaudRateValue(BaudRate rate) {
    return kBaudRates.at(static_cast<size_t>(rate)).bitsPerSecond;
}

// Custom is skipped because it shares 9600 with b9600. The lookup for 9600 therefore always gives
// b9600.
std::optional<BaudRate> BaudRateOfValue(int bitsPerSecond) {
    for (const BaudEntry& entry : kBaudRates) {
        if (entry.rate != BaudRate::custom && entry.bitsPerSecond == bitsPerSecond) {
            return entry.rate;
        }
    }
    return std::nullopt;
}

SerialPort::SerialPort(const DeviceMap& devices) : devices_(devices) {}

SerialPort::~SerialPort() {
    try {
        Close();
    } catch (const ActionError&) {
        // The device is released by device_'s destructor all the same.
    }
}

// A device that has gone or been taken is dropped before the comparison, so even the same name
// leaves the port closed then. A new name on a closed port is only stored. If the reopen throws,
// the port stays closed.
void SerialPort::SetPort(const std::string& name) {
    DropIfGone();
    TakeBack();
    if (name == port_) {
        return;
    }
    port_ = name;
    if (IsOpen()) {
        Close();
        Open();
    }
}

void SerialPort::SetBaudRate(BaudRate rate) {
    DropIfGone();
    TakeBack();
    if (rate == baudRate_) {
        return;
    }
    baudRate_ = rate;
    if (IsOpen()) {
        OnDevice([&] { device_->SetSpeed(BaudRateValue(rate)); });
    }
}

// A path starting with "/" is used as it is. A port name with no mapping fails as OpenDevice,
// ENOENT.
void SerialPort::Open() {
    DropIfGone();
    TakeBack();
    if (IsOpen()) {
        return;
    }
    // A port name stands for its mapped device; a path names the device itself.
    const std::string path = port_.starts_with('/') ? port_ : devices_.DeviceFor(port_);
    if (path.empty()) {
        throw SerialPortError(SerialStep::OpenDevice, ENOENT);
    }
    device_ = SerialDevice::Open(path, BaudRateValue(baudRate_));
}

size_t SerialPort::Write(const Bytes& bytes) {
    return Write(bytes, kWritePerByte * static_cast<long>(bytes.size()) + kWriteConstant);
}

// Nothing to send returns 0 before any check, so an empty write on a closed port does not throw.
size_t SerialPort::Write(const Bytes& bytes, std::chrono::milliseconds limit) {
    if (bytes.empty()) {
        return 0;
    }
    TakeBack();
    if (!IsOpen()) {
        throw SerialPortError(SerialStep::Write, EBADF);
    }
    size_t written = 0;
    OnDevice([&] { written = device_->Write(bytes, limit); });
    return written;
}

std::string SerialPort::Read(std::chrono::steady_clock::time_point deadline) {
    if (!IsOpen()) {
        throw SerialPortError(SerialStep::Read, EBADF);
    }
    std::string bytes;
    OnDevice([&] { bytes = device_->Read(deadline); });
    return bytes;
}

void SerialPort::DiscardInput() {
    if (!IsOpen()) {
        throw SerialPortError(SerialStep::Purge, EBADF);
    }
    OnDevice([&] { device_->DiscardInput(); });
}

void SerialPort::SetOutputFlowControl(bool on) {
    if (IsOpen()) {
        OnDevice([&] { device_->SetOutputFlowControl(on); });
    }
}

// TakeBack runs first: a device another program holds is dropped there without Close, so that
// program's input is not discarded. If Close throws on a device that still reports open, device_
// is kept.
void SerialPort::Close() {
    TakeBack();
    if (!IsOpen()) {
        return;
    }
    OnDevice([&] { device_->Close(); });
    device_.reset();
}

void SerialPort::DropIfGone() {
    if (device_ != nullptr && device_->HasGone()) {
        device_.reset(); // hung up while left open: the next open takes the device afresh
    }
}

void SerialPort::LetGo() noexcept {
    if (device_ != nullptr) {
        device_->LetGo();
    }
}

// A false Hold means another program has the device. Resetting releases it without Close.
void SerialPort::TakeBack() {
    if (device_ != nullptr && !device_->Hold()) {
        device_.reset(); // another program's now: released as it is, nothing discarded
    }
}

// Only SerialPortError is looked at here. When the device reports itself closed after the failure,
// the port is counted as closed. Otherwise it stays open and the error is rethrown.
void SerialPort::OnDevice(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const SerialPortError&) {
        if (!device_->IsOpen()) {
            device_.reset(); // the device went away: the port counts as closed
        }
        throw;
    }
}

// The guard's destructor calls LetGo when the function leaves, also when SetBaudRate throws, so a
// port left open always ends let go.
void ApplyBaudText(SerialPort& port, std::string_view baudText) {
    const struct LetGoAfter {
        SerialPort& port;
        ~LetGoAfter() { port.LetGo(); }
    } letGo{port};
    port.SetBaudRate(BaudRateFromText(baudText));
}
