// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

// One open serial device, owned by SerialPort while the port is open. The platform's file
// (serial_posix.cpp) implements it. Every failure throws SerialPortError with the platform's error
// number; the destructor releases the device and never throws.
class SerialDevice {
public:
    virtual ~SerialDevice() = default;

    // Opens `path` for exclusive use with raw line settings at `bitsPerSecond`.
    static std::unique_ptr<SerialDevice> Open(const std::string& path, int bitsPerSecond);

    // Hands the line settings to the driver again with a new speed.
    virtual void SetSpeed(int bitsPerSecond) = 0;
    // Writes all of `data` and waits until the driver's queue has drained, within `limit`;
    // at the limit, discards the unsent rest and throws (WriteFile, ETIMEDOUT).
    virtual size_t Write(std::string_view data, std::chrono::milliseconds limit) = 0;
    // What the printer has sent: waits until something arrives or `deadline`, and returns it;
    // empty at the deadline. A hang-up throws (Read, EIO).
    virtual std::string Read(std::chrono::steady_clock::time_point deadline) = 0;
    // Drops the input that has arrived and not been read.
    virtual void DiscardInput() = 0;
    // Whether an XOFF from the printer holds back our output (on when opened). Turning it off
    // lets bytes past an XOFF the printer holds, also one received before; the other settings
    // stay as they are.
    virtual void SetOutputFlowControl(bool on) = 0;
    // Discards pending input and releases the device.
    virtual void Close() = 0;
    // False once the device has been released.
    virtual bool IsOpen() const noexcept = 0;
    // True when the device has hung up or gone away since it was opened (a printer switched
    // off, an adapter unplugged): a descriptor in that state never works again.
    virtual bool HasGone() const = 0;
    // Open() takes the device for exclusive use. LetGo() gives that up while the device stays
    // open with its settings and lines as they are; Hold() takes it back, and is false (the
    // device let go still) when another program has taken it meanwhile.
    virtual void LetGo() noexcept = 0;
    virtual bool Hold() = 0;
};
