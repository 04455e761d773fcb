// SPDX-License-Identifier: MIT
#include "tests/support/query_server.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr char DLE = 0x10;
constexpr char EOT = 0x04;

bool StartsQuery(const Bytes& buffer) {
    // Callers only call this with at least three bytes in the buffer, so indexes 0 and 1 are
    // always valid.
    return (buffer[0] == DLE && buffer[1] == EOT) || (buffer[0] == GS && buffer[1] == 'I');
}

void WriteAll(int fd, const Bytes& bytes) {
    size_t written = 0;
    // Partial writes are resumed where they stopped. On EAGAIN, EINTR or a zero return, the loop
    // polls for up to 100 ms and then tries again.
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n > 0) {
            written += static_cast<size_t>(n);
        } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
            return; // the program has gone
        } else {
            pollfd entry{fd, POLLOUT, 0};
            poll(&entry, 1, 100);
        }
    }
}

// Answers every whole query at the start of `buffer`; false once an answer hung up.
bool AnswerQueries(int fd, Bytes& buffer, const Responder& responder, QueryLog& log,
                   const std::function<void()>& hangUp) {
    // A query needs all three bytes; a shorter tail stays in the buffer, so a query split across
    // reads is still found. Bytes that do not start a query are logged one at a time: for 1B 10 04
    // 01, 1B is logged as other and then 10 04 01 is answered.
    while (buffer.size() >= 3) {
        if (!StartsQuery(buffer)) {
            log.AddOther(buffer.front());
            buffer.erase(0, 1);
            continue;
        }
        const Bytes query = buffer.substr(0, 3);
        buffer.erase(0, 3);
        log.AddQuery(query);
        const Answer answer = responder(query);
        for (const AnswerPiece& piece : answer.pieces) {
            // Each pause comes before its piece, so an answer can arrive late or in several parts.
            std::this_thread::sleep_for(piece.after);
            WriteAll(fd, piece.bytes);
        }
        if (answer.hangUp) {
            // Bytes still in the buffer after a hang-up go unanswered.
            hangUp();
            return false;
        }
    }
    return true;
}

} // namespace

Answer Reply(const Bytes& reply) {
    return {{{reply, std::chrono::milliseconds(0)}}, false};
}

void QueryLog::AddQuery(const Bytes& query) {
    std::lock_guard lock(mutex_);
    queries_.push_back(query);
}

void QueryLog::AddOther(char byte) {
    std::lock_guard lock(mutex_);
    others_ += byte;
}

std::vector<Bytes> QueryLog::Queries() const {
    std::lock_guard lock(mutex_);
    return queries_;
}

Bytes QueryLog::Others() const {
    std::lock_guard lock(mutex_);
    return others_;
}

void ServeQueries(int fd, const Responder& responder, const std::atomic<bool>& stop, QueryLog& log,
                  const std::function<void()>& hangUp) {
    Bytes buffer;
    char chunk[512];
    while (!stop) {
        pollfd entry{fd, POLLIN, 0};
        // The 20 ms timeout bounds how long the loop takes to notice stop.
        if (poll(&entry, 1, 20) <= 0) {
            continue;
        }
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n > 0) {
            buffer.append(chunk, static_cast<size_t>(n));
            if (!AnswerQueries(fd, buffer, responder, log, hangUp)) {
                return;
            }
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            return;
        }
    }
}

QueryServer::QueryServer(int fd, Responder responder, std::function<void()> hangUp)
    : thread_([this, fd, responder = std::move(responder), hangUp = std::move(hangUp)] {
          ServeQueries(fd, responder, stop_, log_, hangUp);
      }) {}

QueryServer::~QueryServer() {
    // join waits until the loop sees stop_, which takes up to one 20 ms poll plus any answer that
    // is being sent.
    stop_ = true;
    thread_.join();
}
