// SPDX-License-Identifier: MIT
#pragma once

#include "commands/printer_link.h"

class DeviceChannel;
class NetworkChannel;
class SerialPort;

// Each channel family as the link the questions go over. A link only borrows its channel:
// the channel is open before the link is made and stays open after it.

// A serial port at its line settings, with output flow control off while the link lives, so
// that questions get past an XOFF the printer holds (real-time queries are answered while the
// printer holds XOFF); it goes back on when the link ends.
class SerialLink final : public PrinterLink {
public:
    explicit SerialLink(SerialPort& port);
    ~SerialLink() override;
    SerialLink(const SerialLink&) = delete;
    SerialLink& operator=(const SerialLink&) = delete;

    Kind LinkKind() const override { return Kind::Serial; }
    int BitsPerSecond() const override;
    bool CanReply() const override { return true; }
    bool Write(const Bytes& bytes, QueryClock::time_point deadline) override;
    Bytes Read(QueryClock::time_point deadline) override;
    void DiscardInput() override;
    bool SetLineSpeed(int bitsPerSecond) override;

private:
    SerialPort& port_;
};

// A printer device: the status lines and device ID of a USB printer, the status lines of a
// parallel port, and replies where the device sends any.
class DeviceLink final : public PrinterLink {
public:
    explicit DeviceLink(DeviceChannel& channel) : channel_(channel) {}

    Kind LinkKind() const override { return Kind::Device; }
    bool CanReply() const override;
    bool Write(const Bytes& bytes, QueryClock::time_point deadline) override;
    Bytes Read(QueryClock::time_point deadline) override;
    void DiscardInput() override;
    std::optional<PortLines> ReadPortLines() override;
    std::optional<DeviceNames> ReadDeviceNames() override;

private:
    DeviceChannel& channel_;
};

// A network printer's connection.
class NetworkLink final : public PrinterLink {
public:
    explicit NetworkLink(NetworkChannel& channel) : channel_(channel) {}

    Kind LinkKind() const override { return Kind::Network; }
    bool CanReply() const override { return true; }
    bool Write(const Bytes& bytes, QueryClock::time_point deadline) override;
    Bytes Read(QueryClock::time_point deadline) override;
    void DiscardInput() override;

private:
    NetworkChannel& channel_;
};
