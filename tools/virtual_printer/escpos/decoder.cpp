// SPDX-License-Identifier: MIT
#include "tools/virtual_printer/escpos/decoder.h"

#include "tools/virtual_printer/escpos/command_table.h"

#include <algorithm>

namespace {

constexpr size_t kLongestNulData = 256; // GS k function A's data and its NUL

bool Printable(unsigned char byte) {
    return byte >= 0x20 && byte <= 0x7E;
}

} // namespace

EscPosDecoder::EscPosDecoder(size_t maxData) : maxData_(std::max(maxData, kKeptData)) {}

size_t EscPosDecoder::MaxHeld() const {
    return std::max(kMaxTextRun, kMaxHead + std::max(maxData_, kLongestNulData));
}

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
        switch (state_) {
        case State::Idle:
            pendingOffset_ = base + pos;
            state_ = IsText(static_cast<unsigned char>(data[pos])) ? State::Text : State::Head;
            break;
        case State::Text:
            pos = TakeText(data, pos, events);
            break;
        case State::Head:
            pos = TakeHead(data, pos, events);
            break;
        case State::Data:
            pos = TakeData(data, pos, events);
            break;
        case State::NulData:
            pos = TakeNulData(data, pos, events);
            break;
        case State::Skip:
            pos = SkipData(data, pos, events);
            break;
        case State::Items:
            pos = TakeItems(data, pos, events);
            break;
        }
    }
}

// Takes the text bytes from `pos` on into the pending run; gives the run out once it ends
// or reaches kMaxTextRun. Returns the position after the bytes taken.
size_t EscPosDecoder::TakeText(std::string_view data, size_t pos, std::vector<Event>& events) {
    const size_t limit = std::min(data.size(), pos + (kMaxTextRun - pending_.size()));
    size_t end = pos;
    while (end < limit && IsText(static_cast<unsigned char>(data[end]))) {
        ++end;
    }
    pending_.append(data.substr(pos, end - pos));
    // The run ends at a non-text byte, or is full; otherwise more text may follow.
    if (end < data.size() || pending_.size() == kMaxTextRun) {
        Emit(Kind::Text, Flaw::None, pending_.size(), events);
    }
    return end;
}

// A command's head comes in a byte at a time (it is at most kMaxHead long), until the table
// tells its length.
size_t EscPosDecoder::TakeHead(std::string_view data, size_t pos, std::vector<Event>& events) {
    pending_ += data[pos];
    const Resolution resolution = Resolve(pending_);
    switch (resolution.step) {
    case Resolution::Step::More:
        break;
    case Resolution::Step::Unknown:
        EmitUnknown(resolution.length, events);
        break;
    case Resolution::Step::NulData:
        row_ = resolution.row;
        state_ = State::NulData;
        terminatorsSeen_ = 0;
        break;
    case Resolution::Step::Items:
        row_ = resolution.row;
        state_ = State::Items;
        itemsLeft_ = ItemCount(*row_, pending_);
        itemHead_.clear();
        itemDataLeft_ = 0;
        itemsSkipped_ = 0;
        if (itemsLeft_ == 0) {
            EmitItems(events);
        }
        break;
    case Resolution::Step::Known: {
        row_ = resolution.row;
        total_ = resolution.length;
        const size_t head = row_->rule == Rule::Counted ? row_->size : total_;
        keep_ = total_ - head > maxData_ ? head + kKeptData : total_;
        state_ = State::Data;
        if (pending_.size() == total_) {
            Emit(KindOf(*row_, pending_), Flaw::None, total_, events);
        }
        break;
    }
    }
    return pos + 1;
}

size_t EscPosDecoder::TakeData(std::string_view data, size_t pos, std::vector<Event>& events) {
    const size_t take = std::min(keep_ - pending_.size(), data.size() - pos);
    pending_.append(data.substr(pos, take));
    if (pending_.size() == keep_) {
        if (keep_ == total_) {
            Emit(KindOf(*row_, pending_), Flaw::None, total_, events);
        } else {
            state_ = State::Skip;
            skipLeft_ = total_ - keep_;
        }
    }
    return pos + take;
}

// Data too long to hold is counted past; the command is given out when its last byte is in.
size_t EscPosDecoder::SkipData(std::string_view data, size_t pos, std::vector<Event>& events) {
    const size_t take = std::min(skipLeft_, data.size() - pos);
    skipLeft_ -= take;
    if (skipLeft_ == 0) {
        const size_t skipped = total_ - keep_;
        Emit(KindOf(*row_, pending_), Flaw::Skipped, pending_.size(), events);
        events.back().skipped = skipped;
    }
    return pos + take;
}

size_t EscPosDecoder::TakeNulData(std::string_view data, size_t pos, std::vector<Event>& events) {
    const size_t held = pending_.size() - row_->size;
    for (size_t end = pos; end < data.size(); ++end) {
        const auto byte = static_cast<unsigned char>(data[end]);
        const bool ends = byte == row_->terminator && ++terminatorsSeen_ == row_->terminators;
        if (ends) {
            pending_.append(data.substr(pos, end + 1 - pos));
            // A NUL is not data; other terminators are part of it.
            Emit(KindOf(*row_, pending_), Flaw::None, pending_.size() - (byte == 0 ? 1 : 0),
                 events);
            return end + 1;
        }
        if (held + (end - pos) == row_->limit || (row_->printable && !Printable(byte))) {
            // Not data of this command: it ends here, and this byte is decoded afresh.
            pending_.append(data.substr(pos, end - pos));
            Emit(KindOf(*row_, pending_), Flaw::Unended, pending_.size(), events);
            return end;
        }
    }
    pending_.append(data.substr(pos));
    return data.size();
}

// Items: each item's head is read (held or not) to learn how long its data is; the data is
// held up to the decoder's limit and counted past beyond it.
size_t EscPosDecoder::TakeItems(std::string_view data, size_t pos, std::vector<Event>& events) {
    while (pos < data.size()) {
        if (itemDataLeft_ > 0) {
            const size_t take = std::min(itemDataLeft_, data.size() - pos);
            HoldItemBytes(data.substr(pos, take));
            itemDataLeft_ -= take;
            pos += take;
        } else {
            itemHead_ += data[pos];
            HoldItemBytes(data.substr(pos, 1));
            ++pos;
            if (itemHead_.size() == ItemHeadSize(*row_)) {
                itemDataLeft_ = ItemDataSize(*row_, pending_, itemHead_);
                itemHead_.clear();
                --itemsLeft_;
            }
        }
        if (itemsLeft_ == 0 && itemDataLeft_ == 0) {
            EmitItems(events);
            break;
        }
    }
    return pos;
}

void EscPosDecoder::HoldItemBytes(std::string_view bytes) {
    const size_t room = row_->size + maxData_ - std::min(pending_.size(), row_->size + maxData_);
    const size_t hold = itemsSkipped_ > 0 ? 0 : std::min(room, bytes.size());
    pending_.append(bytes.substr(0, hold));
    itemsSkipped_ += bytes.size() - hold;
}

void EscPosDecoder::EmitItems(std::vector<Event>& events) {
    const size_t skipped = itemsSkipped_;
    if (skipped > 0) {
        // Only the first kKeptData data bytes are kept, as for any command over the limit.
        const size_t kept = std::min(pending_.size(), size_t{row_->size} + kKeptData);
        const size_t dropped = pending_.size() - kept;
        pending_.resize(kept);
        Emit(KindOf(*row_, pending_), Flaw::Skipped, pending_.size(), events);
        events.back().skipped = skipped + dropped;
    } else {
        Emit(KindOf(*row_, pending_), Flaw::None, pending_.size(), events);
    }
    itemsSkipped_ = 0;
}

// The first `length` bytes held are a command not known here; the bytes after them are
// decoded afresh, as they would have been had they arrived on their own.
void EscPosDecoder::EmitUnknown(size_t length, std::vector<Event>& events) {
    const Bytes rest = pending_.substr(length);
    const size_t restOffset = pendingOffset_ + length;
    pending_.resize(length);
    Emit(Kind::Unknown, Flaw::None, 0, events);
    if (!rest.empty()) {
        Consume(rest, restOffset, events);
    }
}

void EscPosDecoder::Emit(Kind kind, Flaw flaw, size_t dataEnd, std::vector<Event>& events) {
    size_t dataAt = 0;
    if (row_ != nullptr && kind != Kind::Unknown && kind != Kind::Truncated) {
        const bool hasData = row_->rule == Rule::Counted || row_->rule == Rule::NulEnded ||
                             row_->rule == Rule::Items;
        dataAt = hasData ? row_->size : pending_.size();
    }
    events.push_back({pendingOffset_, std::move(pending_), kind, flaw,
                      static_cast<uint32_t>(std::min(dataAt, dataEnd)),
                      static_cast<uint32_t>(dataEnd), 0});
    pending_.clear();
    state_ = State::Idle;
    row_ = nullptr;
}

std::vector<Event> EscPosDecoder::Flush() {
    std::vector<Event> events;
    if (state_ == State::Text) {
        Emit(Kind::Text, Flaw::None, pending_.size(), events);
    }
    return events;
}

std::vector<Event> EscPosDecoder::Finish() {
    std::vector<Event> events;
    if (state_ == State::Text) {
        Emit(Kind::Text, Flaw::None, pending_.size(), events);
    } else if (state_ != State::Idle) {
        const bool skipping = state_ == State::Skip || itemsSkipped_ > 0;
        const size_t skipped = state_ == State::Skip ? total_ - keep_ - skipLeft_ : itemsSkipped_;
        itemsSkipped_ = 0;
        row_ = nullptr;
        Emit(Kind::Truncated, skipping ? Flaw::Skipped : Flaw::None, 0, events);
        events.back().skipped = skipped;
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

bool IsRealTime(Kind kind) {
    switch (kind) {
    case Kind::RealTimeStatus:
    case Kind::RealTimeRequest:
    case Kind::RealTimePulse:
    case Kind::RealTimePowerOff:
    case Kind::RealTimeBuzzer:
    case Kind::RealTimeSend:
    case Kind::RealTimeClear:
        return true;
    default:
        return false;
    }
}
