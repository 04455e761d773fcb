// SPDX-License-Identifier: MIT
#pragma once

#include "commands/bytes.h"
#include "tools/virtual_printer/front/line_settings.h"

#include <chrono>
#include <string>

// A pseudo-terminal pair standing in for a printer. The program opens SlavePath() like any
// serial or parallel device; the test reads at the master what arrived, sends XON/XOFF from the
// printer's side, hangs up, and reads the slave's line settings back.
class PtyPrinter {
public:
    // The slave starts raw (no line-end translation), as a printer device would be.
    PtyPrinter();
    ~PtyPrinter();
    PtyPrinter(const PtyPrinter&) = delete;
    PtyPrinter& operator=(const PtyPrinter&) = delete;

    const std::string& SlavePath() const { return slavePath_; }

    // Reads until `count` bytes have arrived or `wait` has passed without a byte.
    Bytes Read(size_t count, std::chrono::milliseconds wait = std::chrono::milliseconds(2000));
    // Everything that arrives within `wait`.
    Bytes ReadFor(std::chrono::milliseconds wait);
    // Sends bytes from the printer to the program (e.g. XOFF 0x13, XON 0x11), then waits a
    // moment for the line discipline to act on them.
    void Send(const Bytes& bytes);
    // Turns on XON/XOFF on the slave, for a device that the program does not configure itself.
    void EnableOutputFlowControl();
    // Closes the master: the slave hangs up.
    void HangUp();
    // The master, for a far end that answers on its own thread; -1 after HangUp().
    int MasterFd() const { return master_; }
    // Waits until what the printer sent can be read at the slave; false after `wait`.
    bool WaitUntilSlaveReadable(std::chrono::milliseconds wait) const;
    // Waits until an XOFF from the printer has stopped the slave's output (the program's
    // writes would wait); false after `wait`.
    bool WaitUntilOutputStopped(std::chrono::milliseconds wait) const;
    LineSettings Settings() const;
    // Whether another program could take the port now: an exclusive flock on the slave from a
    // fresh descriptor succeeds (and is dropped again at once).
    bool SlaveIsFree() const;
    // Holds an exclusive flock on the slave from another descriptor, as a program that has the
    // port open would. Returns that descriptor; closed by the destructor.
    int LockSlave();
    // How many descriptors of this process are open on the slave, not counting the printer's
    // own: 0 once the program has released the port.
    int ProgramDescriptors() const;

private:
    int master_ = -1;
    int slave_ = -1;
    int locker_ = -1;
    std::string slavePath_;
};

// How many descriptors this process has open: unchanged across a send that released everything.
int OpenDescriptorCount();
