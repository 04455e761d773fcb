// SPDX-License-Identifier: MIT
#pragma once

#include "tests/support/fake_operator.h"
#include "tests/support/query_server.h"

#include <map>

// The answers of a healthy, idle printer that knows every query: DLE EOT n all clear, and an
// identity (model ID 20, type ID 02 with an autocutter, version ID 40, firmware "1.07", maker
// "EPSON", model "TM-T20II", serial number "X5KE012345").
inline std::map<Bytes, Bytes> HealthyReplies() {
    const auto text = [](const std::string& characters) {
        return "\x5F" + characters + std::string(1, '\0');
    };
    return {{Hex("10 04 01"), Hex("12")},         {Hex("10 04 02"), Hex("12")},
            {Hex("10 04 03"), Hex("12")},         {Hex("10 04 04"), Hex("12")},
            {Hex("1D 49 01"), Hex("20")},         {Hex("1D 49 02"), Hex("02")},
            {Hex("1D 49 03"), Hex("40")},         {Hex("1D 49 41"), text("1.07")},
            {Hex("1D 49 42"), text("EPSON")},     {Hex("1D 49 43"), text("TM-T20II")},
            {Hex("1D 49 44"), text("X5KE012345")}};
}

// `replies` with the reply to `query` (hex) replaced by `reply` (hex).
inline std::map<Bytes, Bytes> With(std::map<Bytes, Bytes> replies, const std::string& query,
                                   const std::string& reply) {
    replies[Hex(query)] = Hex(reply);
    return replies;
}

// A responder that answers from `replies` at once and stays silent on any other query.
inline Responder AnswerFrom(std::map<Bytes, Bytes> replies) {
    return [replies = std::move(replies)](const Bytes& query) {
        const auto found = replies.find(query);
        return found == replies.end() ? Answer{} : Reply(found->second);
    };
}

// The queries a server saw, as hex, one string each.
inline std::vector<std::string> SeenQueries(const QueryLog& log) {
    std::vector<std::string> seen;
    for (const Bytes& query : log.Queries()) {
        seen.push_back(ToHex(query));
    }
    return seen;
}
