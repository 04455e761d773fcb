// SPDX-License-Identifier: MIT
#pragma once

#include "commands/bytes.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

using QueryClock = std::chrono::steady_clock;

// What a printer port's own status lines say, without asking the printer anything: the status
// byte of a USB printer port or the status register of a parallel port.
struct PortLines {
    enum class Kind { Usb, Parallel };
    Kind kind;
    uint8_t bits;
};

// The maker and model a USB printer names in its IEEE 1284 device ID.
struct DeviceNames {
    std::string maker;
    std::string model;
};

// A port opened for questions. The action writes a query, reads what comes back within the
// query's deadline and decides which bytes are a reply; the link only moves bytes. Every
// call returns by the deadline it is given; a failure of the port (a hang-up, a device that
// went away) throws the port's own error.
class PrinterLink {
public:
    enum class Kind { Serial, Device, Network };

    virtual ~PrinterLink() = default;

    virtual Kind LinkKind() const = 0;
    // The line speed in bits per second; 0 where the port has no line speed.
    virtual int BitsPerSecond() const { return 0; }
    // Whether anything can come back at all. False for a capture file, a FIFO, a parallel port
    // and a USB printer that has shown it sends nothing back; such a link's Read returns at once.
    virtual bool CanReply() const = 0;
    // Hands `bytes` to the printer; false if the printer did not take them all by `deadline`.
    virtual bool Write(const Bytes& bytes, QueryClock::time_point deadline) = 0;
    // Waits until the printer has sent something, or `deadline`; returns what has arrived,
    // empty at the deadline.
    virtual Bytes Read(QueryClock::time_point deadline) = 0;
    // Drops whatever the printer has sent that has not been read.
    virtual void DiscardInput() = 0;
    // The port's own status lines, where the port has them.
    virtual std::optional<PortLines> ReadPortLines() { return std::nullopt; }
    // The maker and model the port itself reports, where it does.
    virtual std::optional<DeviceNames> ReadDeviceNames() { return std::nullopt; }
    // A serial line at another speed, with the same line settings; false where the link is no
    // serial line or the driver refuses that speed.
    virtual bool SetLineSpeed(int /*bitsPerSecond*/) { return false; }
};

// Talks to the printer over a link that stays open for the whole call.
using Conversation = std::function<void(PrinterLink& link)>;

// Opens the port named by the operator inputs for questions.
class PortAsker {
public:
    virtual ~PortAsker() = default;
    // Opens the port, runs `talk` with it and closes it. A port text that names nothing brings
    // the port notice and `talk` does not run. Failures pass out unchanged.
    virtual void Converse(const Conversation& talk) = 0;
};

// What the printer says when a send fails because it takes nothing, as one sentence: asked on
// the link of the failed send while it is still open, by `end`.
using StallQuestion = std::function<std::string(PrinterLink& link, QueryClock::time_point end)>;
