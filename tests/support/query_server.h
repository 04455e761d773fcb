// SPDX-License-Identifier: MIT
#pragma once

#include "commands/bytes.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The answering side of a printer: finds the status and identity queries (DLE EOT n, GS I n)
// in what arrives on a pty master or a connected socket and answers each as the test says.

// A piece of an answer: sent after a pause.
struct AnswerPiece {
    Bytes bytes;
    std::chrono::milliseconds after{0};
};

struct Answer {
    std::vector<AnswerPiece> pieces; // none: the printer stays silent
    bool hangUp = false;             // after the pieces, the printer goes away
};

// The answer to one query (its three bytes). Runs on the server's thread.
using Responder = std::function<Answer(const Bytes& query)>;

// Answers with `reply` to every query; a convenience for a printer that answers at once.
Answer Reply(const Bytes& reply);

// What a server has seen.
class QueryLog {
public:
    void AddQuery(const Bytes& query);
    void AddOther(char byte);
    std::vector<Bytes> Queries() const;
    Bytes Others() const;

private:
    mutable std::mutex mutex_;
    std::vector<Bytes> queries_;
    Bytes others_;
};

// Serves on the calling thread until the other side ends, `stop` is set or an answer hangs up
// (`hangUp` is then called instead of answering any more).
void ServeQueries(int fd, const Responder& responder, const std::atomic<bool>& stop, QueryLog& log,
                  const std::function<void()>& hangUp = {});

// Serves on a thread of its own until destroyed.
class QueryServer {
public:
    QueryServer(int fd, Responder responder, std::function<void()> hangUp = {});
    ~QueryServer();
    QueryServer(const QueryServer&) = delete;
    QueryServer& operator=(const QueryServer&) = delete;

    const QueryLog& Log() const { return log_; }

private:
    QueryLog log_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
