// SPDX-License-Identifier: MIT
#pragma once

#include "commands/bytes.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class DeviceMap;
class SerialDevice;

// The line speeds the serial layer knows, in the order in which texts are matched.
enum class BaudRate {
    custom,
    b110,
    b300,
    b600,
    b1200,
    b2400,
    b4800,
    b9600,
    b14400,
    b19200,
    b38400,
    b56000,
    b57600,
    b115200,
    b128000,
    b256000,
};

inline constexpr int kCustomBaudRate = 9600;

// The speed whose name equals the whole text, ignoring the case of a-z ("Custom" is a name);
// b9600 for any other text. Nothing is trimmed: " 19200" gives b9600.
BaudRate BaudRateFromText(std::string_view text);
// Bits per second; custom runs at kCustomBaudRate.
int BaudRateValue(BaudRate rate);
// The named speed of `bitsPerSecond` (never custom); nullopt for a speed without a name.
std::optional<BaudRate> BaudRateOfValue(int bitsPerSecond);

// The serial port of the window, used for output only: 8 data bits, no parity, one stop bit,
// XON/XOFF in both directions (DC1/DC3, only XON resumes), no hardware handshake, DTR on and
// RTS off while open, every byte passed unchanged.
//
// Every failure throws SerialPortError. A port left open by a failed write or close stays open
// until the next Close() or the destructor; a failure because the device went away (EIO: hung up,
// unplugged) closes the port, so that the next send opens the device afresh.
class SerialPort {
public:
    explicit SerialPort(const DeviceMap& devices);
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // The port is a port name (COM1, mapped to its device) or a device path. A different name on
    // an open port closes it and opens the new one at the stored speed.
    void SetPort(const std::string& name);
    const std::string& Port() const noexcept { return port_; }
    // A different speed on an open port is handed to the driver at once.
    void SetBaudRate(BaudRate rate);
    BaudRate CurrentBaudRate() const noexcept { return baudRate_; }

    // Opens the device of Port() for exclusive use with every setting applied; does nothing
    // when already open. A refused setting leaves the port closed.
    void Open();
    // Sends all bytes and waits until they have left, within 100 ms per byte plus 1000 ms.
    // At that deadline the unsent rest is discarded and SerialPortError (WriteFile, ETIMEDOUT) is
    // thrown and the port stays open. Returns the number of bytes written.
    size_t Write(const Bytes& bytes);
    // As Write, within `limit` however many bytes.
    size_t Write(const Bytes& bytes, std::chrono::milliseconds limit);
    // What the printer has sent back: waits until something arrives or `deadline`; empty at
    // the deadline. SerialPortError (Read, ...) when the device hung up or went away.
    std::string Read(std::chrono::steady_clock::time_point deadline);
    // Drops the input that has arrived and not been read.
    void DiscardInput();
    // Whether an XOFF from the printer holds back output (on whenever the port opens). Off, the
    // bytes written go past an XOFF the printer holds.
    void SetOutputFlowControl(bool on);
    // Discards pending input and releases the device; does nothing when already closed.
    void Close();
    bool IsOpen() const noexcept { return device_ != nullptr; }
    // For the time between actions: a port that a failure left open keeps its line toward the
    // printer (its speed, DTR) but no longer keeps other programs out. Whatever uses it next
    // takes it back first; a port that another program has taken meanwhile is then closed
    // (without discarding that program's input), so that the next open finds it busy.
    void LetGo() noexcept;

private:
    void DropIfGone();
    void TakeBack();
    // Runs an operation on the open device; one that lost the device leaves the port closed.
    void OnDevice(const std::function<void()>& operation);

    const DeviceMap& devices_;
    std::string port_ = "COM1";
    BaudRate baudRate_ = BaudRate::custom;
    std::unique_ptr<SerialDevice> device_;
};

// A new baud text: the speed is stored for the next open, or handed at once to a port that a
// failure left open (and let go again); a port that another program has taken meanwhile is
// closed instead, the speed kept for the next send.
void ApplyBaudText(SerialPort& port, std::string_view baudText);
