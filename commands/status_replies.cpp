// SPDX-License-Identifier: MIT
#include "commands/status_replies.h"

namespace {

constexpr char DLE = 0x10;
constexpr char EOT = 0x04;
constexpr uint8_t kXon = 0x11;
constexpr uint8_t kXoff = 0x13;
constexpr uint8_t kTextStart = 0x5F;
constexpr uint8_t kTextEnd = 0x00;
constexpr size_t kLongestText = 80;
// The three bytes that follow a status block's first byte.
constexpr int kStatusBlockTail = 3;

// n is sent as a raw byte value, so Dle(1) writes the byte 1, not the character '1'.
Bytes Dle(char n) {
    return {DLE, EOT, n};
}

Bytes GsI(char n) {
    return {GS, 'I', n};
}

bool IsStatusByte(uint8_t byte) {
    // Checks bits 7, 4, 1 and 0: bits 4 and 1 must be set, and bits 7 and 0 clear. For example,
    // 0x16 masks to 0x12 and is a status byte, while 0x14 masks to 0x10 and starts a status block
    // instead.
    return (byte & 0x93) == 0x12;
}

bool StartsStatusBlock(uint8_t byte) {
    return (byte & 0x93) == 0x10;
}

// The pattern of an identity byte and of the three bytes after a status block's first.
bool HasBits4And7Clear(uint8_t byte) {
    return (byte & 0x90) == 0x00;
}

bool Printable(uint8_t byte) {
    return byte >= 0x20 && byte <= 0x7E;
}

} // namespace

// Entries must stay in Query's order, because InfoOf indexes this array by the enum's value.
const std::array<QueryInfo, kQueryCount>& Queries() {
    static const std::array<QueryInfo, kQueryCount> queries{{
        {Query::PrinterStatus, "DLE EOT 1", Dle(1), ReplyShape::StatusByte},
        {Query::OfflineCause, "DLE EOT 2", Dle(2), ReplyShape::StatusByte},
        {Query::ErrorCause, "DLE EOT 3", Dle(3), ReplyShape::StatusByte},
        {Query::RollPaper, "DLE EOT 4", Dle(4), ReplyShape::StatusByte},
        {Query::ModelId, "GS I 1", GsI(1), ReplyShape::IdentityByte},
        {Query::TypeId, "GS I 2", GsI(2), ReplyShape::IdentityByte},
        {Query::VersionId, "GS I 3", GsI(3), ReplyShape::IdentityByte},
        {Query::Firmware, "GS I 65", GsI(65), ReplyShape::IdentityText},
        {Query::Maker, "GS I 66", GsI(66), ReplyShape::IdentityText},
        {Query::Model, "GS I 67", GsI(67), ReplyShape::IdentityText},
        {Query::SerialNumber, "GS I 68", GsI(68), ReplyShape::IdentityText},
    }};
    return queries;
}

const QueryInfo& InfoOf(Query query) {
    return Queries().at(static_cast<size_t>(query));
}

size_t LongestReply(ReplyShape shape) {
    // A text reply is 80 characters plus its 5F and 00 frame bytes, so 82 bytes.
    return shape == ReplyShape::IdentityText ? kLongestText + 2 : 1;
}

bool ReplyScanner::Take(std::string_view bytes) {
    // Once the reply is complete, the rest of this read is neither scanned nor counted as skipped.
    for (char c : bytes) {
        if (complete_) {
            break;
        }
        TakeByte(static_cast<uint8_t>(c));
    }
    return complete_;
}

void ReplyScanner::TakeByte(uint8_t byte) {
    if (byte == kXon || byte == kXoff) {
        ++skipped_; // flow control may come between any two bytes, also inside a reply
        return;
    }
    if (blockLeft_ > 0) {
        if (HasBits4And7Clear(byte)) {
            --blockLeft_;
            ++skipped_;
            statusBlocks_ += blockLeft_ == 0 ? 1 : 0;
            return;
        }
        // The byte is not counted here; it falls through to the text and reply-start checks below.
        blockLeft_ = 0; // not a status block after all: this byte is looked at afresh
    }
    if (!reply_.empty()) { // inside a text reply
        if (byte == kTextEnd) {
            reply_ += static_cast<char>(byte);
            complete_ = true;
            return;
        }
        // The size includes the leading 5F, so a character is added only while fewer than 80 have
        // been taken; the 81st breaks off the reply.
        if (Printable(byte) && reply_.size() <= kLongestText) {
            reply_ += static_cast<char>(byte);
            return;
        }
        // After the partial reply is dropped, this same byte may still start a new reply or a
        // status block.
        DropPartialReply();
    }
    if (StartsReply(byte)) {
        reply_ += static_cast<char>(byte);
        // A single-byte shape is complete with its first byte; a text reply waits for its 00.
        complete_ = shape_ != ReplyShape::IdentityText;
        return;
    }
    ++skipped_;
    if (StartsStatusBlock(byte)) {
        blockLeft_ = kStatusBlockTail;
    }
}

bool ReplyScanner::StartsReply(uint8_t byte) const {
    switch (shape_) {
    case ReplyShape::StatusByte:
        return IsStatusByte(byte);
    case ReplyShape::IdentityByte:
        return HasBits4And7Clear(byte);
    case ReplyShape::IdentityText:
        return byte == kTextStart;
    }
    return false;
}

void ReplyScanner::DropPartialReply() {
    skipped_ += reply_.size();
    reply_.clear();
}

// The view points into reply, so it is valid only while reply lives. Unframed input gives an empty
// view.
std::string_view TextOfReply(const Bytes& reply) {
    std::string_view text(reply);
    if (text.size() >= 2 && static_cast<uint8_t>(text.front()) == kTextStart &&
        static_cast<uint8_t>(text.back()) == kTextEnd) {
        return text.substr(1, text.size() - 2);
    }
    return {};
}
