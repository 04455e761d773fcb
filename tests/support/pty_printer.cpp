// SPDX-License-Identifier: MIT
#include "tests/support/pty_printer.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

PtyPrinter::PtyPrinter() {
    char name[256];
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        throw std::runtime_error("openpty failed");
    }
    slavePath_ = name;
    // cfmakeraw turns off canonical input, echo and output processing such as newline translation,
    // so bytes pass through unchanged.
    termios raw{};
    tcgetattr(slave_, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave_, TCSANOW, &raw);
    // A non-blocking master means a read after poll cannot hang; Read retries on EAGAIN.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyPrinter::~PtyPrinter() {
    // Descriptors still at -1 are skipped, and master_ is -1 after HangUp.
    for (int fd : {locker_, slave_, master_}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

Bytes PtyPrinter::Read(size_t count, std::chrono::milliseconds wait) {
    Bytes received;
    char buffer[4096];
    while (received.size() < count) {
        pollfd entry{master_, POLLIN, 0};
        // The wait applies to each poll, so Read returns once wait passes with no new byte, even
        // if count has not been reached.
        if (poll(&entry, 1, static_cast<int>(wait.count())) <= 0) {
            break;
        }
        const ssize_t n = read(master_, buffer, sizeof buffer);
        // End of file, or any error other than EAGAIN, ends the read with whatever has already
        // arrived.
        if (n <= 0) {
            if (n < 0 && errno == EAGAIN) {
                continue;
            }
            break;
        }
        received.append(buffer, static_cast<size_t>(n));
    }
    return received;
}

Bytes PtyPrinter::ReadFor(std::chrono::milliseconds wait) {
    const auto end = std::chrono::steady_clock::now() + wait;
    Bytes received;
    while (std::chrono::steady_clock::now() < end) {
        // Each Read returns after 10 ms without a byte, so the deadline is checked at least that
        // often while the line is quiet.
        received += Read(1 << 20, std::chrono::milliseconds(10));
    }
    return received;
}

void PtyPrinter::Send(const Bytes& bytes) {
    if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        throw std::runtime_error("write to the pty master failed");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

void PtyPrinter::EnableOutputFlowControl() {
    termios settings{};
    tcgetattr(slave_, &settings);
    // With IXON set on the slave, the line discipline stops the slave's output when the master
    // sends XOFF and resumes it on XON.
    settings.c_iflag |= IXON;
    tcsetattr(slave_, TCSANOW, &settings);
}

void PtyPrinter::HangUp() {
    // Closing the master hangs up the slave. Setting master_ to -1 keeps the destructor from
    // closing it again.
    close(master_);
    master_ = -1;
}

namespace {

// Polls the slave for `events` until `wanted` says yes, for at most `wait`.
template <typename Wanted>
bool PollSlaveUntil(int slave, short events, std::chrono::milliseconds wait, Wanted wanted) {
    // Zero-timeout polls are repeated every millisecond rather than using one blocking poll,
    // because WaitUntilOutputStopped waits for an event to be absent, which a blocking poll cannot
    // wait for.
    const auto end = std::chrono::steady_clock::now() + wait;
    for (;;) {
        pollfd entry{slave, events, 0};
        const int ready = poll(&entry, 1, 0);
        // When poll reports nothing, wanted receives 0, which satisfies a predicate that tests for
        // an absent event.
        if (wanted(ready > 0 ? entry.revents : 0)) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace

bool PtyPrinter::WaitUntilSlaveReadable(std::chrono::milliseconds wait) const {
    return PollSlaveUntil(slave_, POLLIN, wait, [](short revents) { return revents & POLLIN; });
}

bool PtyPrinter::WaitUntilOutputStopped(std::chrono::milliseconds wait) const {
    return PollSlaveUntil(slave_, POLLOUT, wait,
                          [](short revents) { return (revents & POLLOUT) == 0; });
}

LineSettings PtyPrinter::Settings() const {
    return ReadLineSettings(master_);
}

bool PtyPrinter::SlaveIsFree() const {
    // O_NOCTTY keeps the probe from becoming this process's controlling terminal. A flock belongs
    // to one open file description, so a fresh open conflicts with a lock held through any other
    // description, including one in this same process.
    const int probe = open(slavePath_.c_str(), O_RDWR | O_NOCTTY);
    const bool free = probe >= 0 && flock(probe, LOCK_EX | LOCK_NB) == 0;
    if (probe >= 0) {
        close(probe);
    }
    return free;
}

int PtyPrinter::LockSlave() {
    locker_ = open(slavePath_.c_str(), O_RDWR | O_NOCTTY);
    if (locker_ < 0 || flock(locker_, LOCK_EX | LOCK_NB) != 0) {
        throw std::runtime_error("cannot lock the pty slave");
    }
    return locker_;
}

int PtyPrinter::ProgramDescriptors() const {
    // Descriptors are matched by device number st_rdev, so any descriptor open on this slave
    // counts, whatever path was used to open it.
    struct stat slave {};
    if (fstat(slave_, &slave) != 0) {
        return -1;
    }
    int count = 0;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) {
        return -1;
    }
    while (const dirent* entry = readdir(dir)) {
        const int fd = std::atoi(entry->d_name);
        struct stat info {};
        // The loop skips "." and "..", the directory stream's own descriptor, and the printer's
        // own slave_ and locker_.
        if (entry->d_name[0] == '.' || fd == dirfd(dir) || fd == slave_ || fd == locker_ ||
            fstat(fd, &info) != 0) {
            continue;
        }
        count += S_ISCHR(info.st_mode) && info.st_rdev == slave.st_rdev ? 1 : 0;
    }
    closedir(dir);
    return count;
}

int OpenDescriptorCount() {
    int count = 0;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) {
        return -1;
    }
    while (const dirent* entry = readdir(dir)) {
        count += entry->d_name[0] == '.' ? 0 : 1;
    }
    closedir(dir);
    return count - 1; // the directory's own descriptor
}
