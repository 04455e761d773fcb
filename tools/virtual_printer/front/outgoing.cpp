// SPDX-License-Identifier: MIT
#include "tools/virtual_printer/front/outgoing.h"

#include <algorithm>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

void Outgoing::Add(std::string_view bytes) {
    // Taking the minimum keeps room at 0 instead of wrapping when waiting_ is already full. For
    // example, with 65530 bytes waiting, adding 10 keeps 6 and counts 4 as dropped.
    const size_t room = kLimit - std::min(kLimit, waiting_.size());
    const size_t take = std::min(room, bytes.size());
    waiting_.append(bytes.substr(0, take));
    dropped_ += bytes.size() - take;
}

bool Outgoing::WriteTo(int fd, bool socket) {
    // Partial writes erase only what was taken, and the loop retries the rest until the queue
    // empties or the descriptor would block.
    while (!waiting_.empty()) {
        // Never blocks and never raises SIGPIPE.
        const ssize_t n =
            socket ? send(fd, waiting_.data(), waiting_.size(), MSG_DONTWAIT | MSG_NOSIGNAL)
                   : write(fd, waiting_.data(), waiting_.size());
        if (n > 0) {
            waiting_.erase(0, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return true; // the rest goes next turn
        }
        // A zero-byte write or any other error counts as a failed descriptor, and everything
        // waiting is discarded.
        waiting_.clear();
        return false;
    }
    return true;
}

size_t Outgoing::TakeDropped() {
    return std::exchange(dropped_, 0);
}
