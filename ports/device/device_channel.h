// SPDX-License-Identifier: MIT
#pragma once

#include "ports/file_descriptor.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The output channel to a printer device or a capture file named by a path: a parallel port,
// a USB printer, a FIFO, a regular file.
//
// Open, write, close: each throws DeviceError at the call that fails. Destroying a channel that
// is still open (a failed write, an exception elsewhere) releases the device without passing
// on anything that waits, so no path leaves a device held.
class DeviceChannel {
public:
    static constexpr std::chrono::milliseconds kDefaultStallLimit{10000};

    // Opens `path` for output: an existing device or FIFO as it is, an existing regular file
    // emptied, wherever it lies. A new file is created only where devices do not live: a path
    // that really leads under /dev (after links and dot segments) fails with "File not found"
    // and creates nothing; a new file that another send creates at the same moment is opened as
    // it then is. The device or file is this channel's alone until it is closed, whichever
    // name, link or leg (the serial layer included) leads to it: while another sender has it,
    // the open fails with code 11 and changes nothing (a regular file is emptied only once it
    // is ours). /dev/null, /dev/zero and /dev/full are shared. `stallLimit`: a write that makes
    // no progress for this long fails with code 110, so that an offline printer cannot hold the
    // program for ever. A reader that goes away fails the write with code 32 and never ends
    // the program.
    static DeviceChannel OpenForOutput(const std::string& path,
                                       std::chrono::milliseconds stallLimit = kDefaultStallLimit);

    // Opens an existing device or file at `path` for questions: for reading and writing, as it
    // is; nothing is created or emptied.
    static DeviceChannel OpenForQuery(const std::string& path);

    DeviceChannel(DeviceChannel&&) noexcept = default;
    DeviceChannel& operator=(DeviceChannel&&) noexcept = default;
    ~DeviceChannel() = default;

    // On a character device the piece has reached the device when Write returns; any other kind
    // of file receives it by Close(). Code 105 on a closed channel.
    void Write(std::string_view piece);
    // Passes on what waits and releases the device. If passing on fails, the channel stays
    // open (its destructor releases it). Code 103 on a closed channel.
    void Close();
    bool IsOpen() const noexcept { return fd_.IsOpen(); }

    // What is at the path, as far as questions go.
    enum class Kind {
        UsbPrinter,   // usblp: status lines, and replies when the printer is bidirectional
        ParallelPort, // lp: status lines only
        OtherDevice,  // any other character device
        File,         // a regular file or FIFO: nothing to ask
    };
    Kind DeviceKind() const noexcept { return kind_; }
    // Whether replies can be read: a USB printer or other device opened for questions, until a
    // read shows that it sends nothing back (a one-way USB printer fails reads with EINVAL).
    bool RepliesPossible() const noexcept;
    // Writes `piece` at once, waiting for the device to take it until `deadline`; false when it
    // did not. DeviceError for any other failure.
    bool WriteWithin(std::string_view piece, std::chrono::steady_clock::time_point deadline);
    // What the device has sent: waits until something arrives or `deadline`; empty at the
    // deadline or when replies are not possible. DeviceError when the device went away.
    std::string Read(std::chrono::steady_clock::time_point deadline);
    // Drops what the device has sent and has not been read.
    void DiscardInput();
    // The port's status lines (LPGETSTATUS) of a USB printer or a parallel port; nullopt for
    // other kinds or a driver that does not report them.
    std::optional<uint8_t> PortStatus();
    // The IEEE 1284 device ID a USB printer reports ("MFG:...;MDL:...;"); empty if none.
    std::string DeviceId();

private:
    DeviceChannel(FileDescriptor fd, bool passesOnEachWrite, bool isFifo,
                  std::chrono::milliseconds stallLimit)
        : fd_(std::move(fd)), passesOnEachWrite_(passesOnEachWrite), isFifo_(isFifo),
          stallLimit_(stallLimit) {}
    void PassOnPending();

    FileDescriptor fd_;
    bool passesOnEachWrite_;
    bool isFifo_;
    std::chrono::milliseconds stallLimit_;
    std::string pending_;
    Kind kind_ = Kind::File;
    bool readable_ = false;
    bool oneWay_ = false;
};
