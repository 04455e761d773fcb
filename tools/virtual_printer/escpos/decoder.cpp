// SPDX-License-Identifier: MIT
#include "tools/virtual_printer/escpos/decoder.h"

#include <algorithm>
#include <array>
#include <span>

namespace {

constexpr int kAny = -1;

struct Pattern {
    size_t length;
    std::array<int, EscPosDecoder::kMaxCommand> bytes; // kAny matches any byte
    Kind kind;
};

// Grouped by their first byte (see Candidates()).
constexpr Pattern kPatterns[] = {
    {2, {0x1B, '@'}, Kind::Initialise},
    {3, {0x1B, 'U', kAny}, Kind::Unidirectional},
    {3, {0x1B, '3', kAny}, Kind::LineSpacing},
    {3, {0x1B, 'd', kAny}, Kind::FeedLines},
    {5, {0x1B, 'p', kAny, kAny, kAny}, Kind::DrawerPulse},
    {3, {0x1B, '!', kAny}, Kind::PrintMode},
    {3, {0x1D, 'V', 0}, Kind::Cut},
    {3, {0x1D, 'V', 1}, Kind::Cut},
    {3, {0x1D, 'V', '0'}, Kind::Cut},
    {3, {0x1D, 'V', '1'}, Kind::Cut},
    {4, {0x1D, 'V', 'A', kAny}, Kind::Cut},
    {4, {0x1D, 'V', 'B', kAny}, Kind::Cut},
    {1, {0x0A}, Kind::LineFeed},
    {1, {0x0D}, Kind::CarriageReturn},
    {3, {0x02, 0x03, 0x80}, Kind::VendorPrintH},
    {9, {0x02, 0x04, 0x80, kAny, 0x1F, 0x1B, 0x1F, 0xF9, kAny}, Kind::VendorSetT},
    {5, {0x1F, 0x1B, 0x1F, 0xFF, kAny}, Kind::VendorSetSmallT},
};

// The patterns that start with `first`: a few at most, so that a command is matched in a
// handful of comparisons.
std::span<const Pattern> Candidates(unsigned char first) {
    const std::span<const Pattern> all(kPatterns);
    switch (first) {
    case 0x1B:
        return all.subspan(0, 6);
    case 0x1D:
        return all.subspan(6, 6);
    case 0x0A:
        return all.subspan(12, 1);
    case 0x0D:
        return all.subspan(13, 1);
    case 0x02:
        return all.subspan(14, 2);
    case 0x1F:
        return all.subspan(16, 1);
    default:
        return {};
    }
}

struct Match {
    size_t length = 0; // 0: more bytes are needed to tell
    Kind kind = Kind::Unknown;
};

// The command at the start of `data` (which starts with a control byte and holds at most
// kMaxCommand bytes, or all there is).
Match MatchCommand(std::string_view data) {
    const auto first = static_cast<unsigned char>(data[0]);
    bool couldGrow = false;
    for (const Pattern& pattern : Candidates(first)) {
        size_t i = 1;
        while (
            i < pattern.length && i < data.size() &&
            (pattern.bytes[i] == kAny || pattern.bytes[i] == static_cast<unsigned char>(data[i]))) {
            ++i;
        }
        if (i == pattern.length) {
            return {i, pattern.kind};
        }
        couldGrow = couldGrow || i == data.size();
    }
    if (couldGrow) {
        return {};
    }
    // ESC and GS always carry a function byte; an unknown one is skipped with it.
    const bool withFunction = (first == 0x1B || first == 0x1D) && data.size() >= 2;
    return {withFunction ? 2u : 1u, Kind::Unknown};
}

} // namespace

void EscPosDecoder::Feed(std::string_view data, std::vector<Event>& events) {
    Consume(data, received_, events);
    received_ += data.size();
}

std::vector<Event> EscPosDecoder::Feed(std::string_view data) {
    std::vector<Event> events;
    Feed(data, events);
    return events;
}

void EscPosDecoder::Consume(std::string_view data, size_t base, std::vector<Event>& events) {
    size_t pos = 0;
    while (pos < data.size()) {
        const bool text =
            pending_.empty() ? IsText(static_cast<unsigned char>(data[pos])) : pendingIsText_;
        pos = text ? TakeText(data, pos, base, events) : TakeCommand(data, pos, base, events);
    }
}

// Takes the text bytes from `pos` on into the pending run; gives the run out once it ends
// or reaches kMaxTextRun. Returns the position after the bytes taken.
size_t EscPosDecoder::TakeText(std::string_view data, size_t pos, size_t base,
                               std::vector<Event>& events) {
    if (pending_.empty()) {
        pendingOffset_ = base + pos;
        pendingIsText_ = true;
    }
    const size_t room = kMaxTextRun - pending_.size();
    const size_t limit = std::min(data.size(), pos + room);
    size_t end = pos;
    while (end < limit && IsText(static_cast<unsigned char>(data[end]))) {
        ++end;
    }
    pending_.append(data.substr(pos, end - pos));
    // The run ends at a non-text byte, or is full; otherwise more text may follow.
    if (end < data.size() || pending_.size() == kMaxTextRun) {
        EmitPending(Kind::Text, events);
    }
    return end;
}

// Adds bytes from `pos` to the pending command until it is complete or the data runs out.
// Returns the position after the bytes taken.
size_t EscPosDecoder::TakeCommand(std::string_view data, size_t pos, size_t base,
                                  std::vector<Event>& events) {
    if (pending_.empty()) {
        pendingOffset_ = base + pos;
        pendingIsText_ = false;
    }
    const size_t held = pending_.size();
    const size_t take = std::min(data.size() - pos, kMaxCommand - held);
    pending_.append(data.substr(pos, take));
    const Match match = MatchCommand(pending_);
    if (match.length == 0) {
        return pos + take; // all of it is (the start of) one command
    }
    if (match.length >= held) {
        pending_.resize(match.length);
        EmitPending(match.kind, events);
        return pos + (match.length - held);
    }
    // Bytes held from earlier pieces turned out not to belong to the command: they are decoded
    // afresh, as they would have been had they arrived together with what follows them.
    const Bytes older = pending_.substr(match.length, held - match.length);
    const size_t olderOffset = pendingOffset_ + match.length;
    pending_.resize(match.length);
    EmitPending(match.kind, events);
    Consume(older, olderOffset, events);
    return pos;
}

void EscPosDecoder::EmitPending(Kind kind, std::vector<Event>& events) {
    events.push_back({pendingOffset_, std::move(pending_), kind});
    pending_.clear();
}

std::vector<Event> EscPosDecoder::Flush() {
    std::vector<Event> events;
    if (!pending_.empty() && pendingIsText_) {
        EmitPending(Kind::Text, events);
    }
    return events;
}

std::vector<Event> EscPosDecoder::Finish() {
    std::vector<Event> events;
    if (!pending_.empty()) {
        EmitPending(pendingIsText_ ? Kind::Text : Kind::Truncated, events);
    }
    received_ = 0;
    return events;
}

std::vector<Event> DecodeStream(std::string_view data) {
    EscPosDecoder decoder;
    std::vector<Event> events = decoder.Feed(data);
    for (Event& event : decoder.Finish()) {
        events.push_back(std::move(event));
    }
    return events;
}
