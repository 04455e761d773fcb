// SPDX-License-Identifier: MIT
#pragma once

#include "commands/bytes.h"

#include <array>
#include <cstdint>
#include <string_view>

// The questions printer-test asks a printer, and how each one's reply is told apart from
// whatever else the printer sends (status blocks of its own, flow control, noise).

enum class ReplyShape {
    StatusByte,   // one byte 0xx1xx10
    IdentityByte, // one byte 0xx0xxxx
    IdentityText, // 5F, printable ASCII (at most 80 bytes), 00
};

enum class Query {
    PrinterStatus, // DLE EOT 1
    OfflineCause,  // DLE EOT 2
    ErrorCause,    // DLE EOT 3
    RollPaper,     // DLE EOT 4
    ModelId,       // GS I 1
    TypeId,        // GS I 2
    VersionId,     // GS I 3
    Firmware,      // GS I 65
    Maker,         // GS I 66
    Model,         // GS I 67
    SerialNumber,  // GS I 68
};

struct QueryInfo {
    Query query;
    const char* name; // "DLE EOT 1", "GS I 67"
    Bytes bytes;
    ReplyShape shape;
};

inline constexpr size_t kQueryCount = 11;
// Every query, in the order of Query.
const std::array<QueryInfo, kQueryCount>& Queries();
const QueryInfo& InfoOf(Query query);

// The longest reply of each shape, in bytes (for the time the bytes take on a slow line).
size_t LongestReply(ReplyShape shape);

// Finds the reply of one query in the bytes that arrive after it, read by read.
//
// Skipped, whatever the shape: XON and XOFF; Automatic Status Back blocks (a first byte
// 0xx1xx00 and three bytes 0xx0xxxx; a block broken off by another byte ends there); any byte
// that cannot start the reply. A text reply that breaks off (a byte that is not printable, or
// more than 80 characters) is dropped and the search goes on after it. A noise byte with bits 4
// and 7 clear cannot be told from an identity byte.
class ReplyScanner {
public:
    explicit ReplyScanner(ReplyShape shape) : shape_(shape) {}

    // Takes the next bytes; true once the reply is complete. Bytes after it are not looked at.
    bool Take(std::string_view bytes);
    bool Complete() const { return complete_; }
    // The reply as it came (for a text: 5F, the characters, 00).
    const Bytes& Reply() const { return reply_; }
    // Bytes passed over that were no part of the reply.
    size_t Skipped() const { return skipped_; }
    // Automatic Status Back blocks passed over whole.
    int StatusBlocks() const { return statusBlocks_; }

private:
    void TakeByte(uint8_t byte);
    bool StartsReply(uint8_t byte) const;
    void DropPartialReply();

    ReplyShape shape_;
    Bytes reply_;
    bool complete_ = false;
    int blockLeft_ = 0; // bytes of an Automatic Status Back block still to come
    size_t skipped_ = 0;
    int statusBlocks_ = 0;
};

// The characters of a text reply (5F ... 00), without its frame.
std::string_view TextOfReply(const Bytes& reply);
