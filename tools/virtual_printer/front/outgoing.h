// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Bytes going back to the sender (answers, XON/XOFF), written without ever blocking: what the
// sender's side cannot take yet waits for the next turn. A sender that never reads cannot
// make it grow without bound: beyond kLimit bytes waiting, new bytes are dropped and counted.
class Outgoing {
public:
    static constexpr size_t kLimit = 64 * 1024;

    void Add(std::string_view bytes);
    bool Empty() const { return waiting_.empty(); }
    // Writes what `fd` takes now, with send() on a socket or write() otherwise. Returns false
    // when the descriptor failed (the sender went away); what is waiting is then dropped.
    bool WriteTo(int fd, bool socket);
    // Bytes dropped since the last call.
    size_t TakeDropped();

private:
    std::string waiting_;
    size_t dropped_ = 0;
};
