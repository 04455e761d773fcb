// SPDX-License-Identifier: MIT
#pragma once

#include "commands/bytes.h"

#include <chrono>
#include <string>
#include <vector>

class VirtualPrinter;

// The sender's end of a running virtual-printer, as a point-of-sale program holds it: its
// pseudo-terminal (opened through the link, raw, with XON/XOFF output flow control on or off)
// or a TCP connection to it. Never blocks: writes and reads give up after their wait.
class FarEnd {
public:
    enum class Transport { PseudoTerminal, Network };

    FarEnd(const VirtualPrinter& printer, Transport transport, bool xonXoff = false);
    ~FarEnd();
    FarEnd(const FarEnd&) = delete;
    FarEnd& operator=(const FarEnd&) = delete;

    bool Opened() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    // Writes all of `bytes` within `wait`; returns how many were written.
    size_t Send(const Bytes& bytes, std::chrono::milliseconds wait = std::chrono::seconds(5));
    // Reads until `count` bytes have come or `wait` has passed; returns what came. XON and XOFF
    // (0x11, 0x13), which a serial printer sends in between, are kept apart (see Flow()).
    Bytes Read(size_t count, std::chrono::milliseconds wait = std::chrono::seconds(5));
    // The XON and XOFF bytes read so far, in order, as "XOFF XON ...".
    const std::string& Flow() const { return flow_; }

private:
    int fd_ = -1;
    std::string flow_;
};

const char* TransportName(FarEnd::Transport transport);

// Each case on a pseudo-terminal and on TCP, for a parameterised test whose parameter is
// {transport, case}.
template <typename Param, typename Case, size_t N>
std::vector<Param> OnBothTransports(const Case (&cases)[N]) {
    std::vector<Param> params;
    for (const FarEnd::Transport transport :
         {FarEnd::Transport::PseudoTerminal, FarEnd::Transport::Network}) {
        for (const Case& c : cases) {
            params.push_back({transport, c});
        }
    }
    return params;
}
