// SPDX-License-Identifier: MIT
#pragma once

#include "commands/bytes.h"
#include "ports/network/network_channel.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// A network printer on the loopback interface (127.0.0.1 or ::1): a listener whose thread
// accepts connections one after another and serves each with the test's behaviour.
class LoopbackPrinter {
public:
    enum class Family { Ipv4, Ipv6 };
    // Runs on the printer's thread for each accepted connection; the printer closes `fd`
    // afterwards unless the behaviour has closed it and set it to -1.
    using Behaviour = std::function<void(int& fd)>;

    // `receiveBuffer`: the connections' receive buffer in bytes (0: the system's), small for a
    // printer that can hold little input.
    explicit LoopbackPrinter(Behaviour behaviour, Family family = Family::Ipv4,
                             int receiveBuffer = 0);
    ~LoopbackPrinter();
    LoopbackPrinter(const LoopbackPrinter&) = delete;
    LoopbackPrinter& operator=(const LoopbackPrinter&) = delete;

    // "127.0.0.1:PORT" or "[::1]:PORT" as an address.
    NetworkAddress Address() const;
    uint16_t Port() const { return port_; }
    // Waits until `count` connections have been served in all; false if `wait` passed first.
    bool WaitServed(int count, std::chrono::milliseconds wait = std::chrono::seconds(10));

private:
    void Run();

    Behaviour behaviour_;
    Family family_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable servedChanged_;
    int served_ = 0;
    std::thread thread_;
};

// How a connection ended, from the printer's side.
struct Received {
    Bytes bytes;
    int end = 0; // 0: our FIN arrived after the bytes; else the errno (ECONNRESET, ETIMEDOUT)
};

// How a printer takes its input.
struct Reading {
    size_t chunk = 65536;               // bytes at most per read
    std::chrono::microseconds pause{0}; // after each read, like a printer that takes its time
    size_t talkBack = 0; // status bytes sent after each read (dropped when they do not fit)
    std::chrono::milliseconds wait{10000}; // gives up after this long without a byte
};

// Reads until the sender ends the connection, an error, or `reading.wait` without a byte.
Received ReadUntilEnd(int fd, const Reading& reading = {});

// A loopback TCP port that nothing listens on: bound, read and closed again.
uint16_t ClosedLoopbackPort();

// The printer leaves abortively: its connection ends with a reset.
void CloseAbortively(int& fd);

// The character chart as the program writes it: 540 bytes in 522 pieces.
std::vector<Bytes> ChartPieces();
Bytes Joined(const std::vector<Bytes>& pieces);
// `size` bytes that run through every value, so that a lost or doubled stretch shows.
Bytes Pattern(size_t size);

// The NetworkError that `call` throws, or nullopt if it throws none.
template <typename Call> std::optional<NetworkError> NetworkErrorOf(Call call) {
    try {
        call();
    } catch (const NetworkError& error) {
        return error;
    }
    return std::nullopt;
}
