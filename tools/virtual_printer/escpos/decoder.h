// SPDX-License-Identifier: MIT
#pragma once

#include "tools/virtual_printer/escpos/command.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct Row;

// Splits a byte stream into text runs and printer commands (see command.h), by the command
// table (command_table.h). Bytes may arrive in pieces of any size and the events are the same
// whatever the pieces:
//  - a command is given out the moment its last byte is in (never when the next byte comes),
//    except NUL-terminated data that ends without its NUL: the byte that ends it shows it;
//  - a text run once a non-text byte follows it, at a pause (Flush), or once it is
//    kMaxTextRun long;
//  - parameter and data bytes belong to their command whatever their values: 0x0A, 0x0D or
//    0x1B inside an image are image data, never a line feed or a command of their own;
//  - a command not known at all is a two-byte event of Kind::Unknown (ESC, GS, FS or DLE and
//    the byte after it) or a one-byte one (any other control byte); a pL pH block of a family
//    not known is skipped whole by its count (Kind::UnknownFunction).
// Memory is bounded: a command's data longer than `maxData` is counted past without being
// held (Flaw::Skipped, its first kKeptData data bytes kept so that it can be named); the
// decoder never holds more than MaxHeld() bytes. Each byte is looked at a bounded number of
// times: decoding takes time linear in the stream.
class EscPosDecoder {
public:
    static constexpr size_t kMaxTextRun = 4096;
    static constexpr size_t kMaxData = size_t{1} << 20; // a 576-dot raster 14,000 dots long
    static constexpr size_t kKeptData = 32;

    explicit EscPosDecoder(size_t maxData = kMaxData);

    // Appends the events completed by `data` to `events`.
    void Feed(std::string_view data, std::vector<Event>& events);
    std::vector<Event> Feed(std::string_view data);
    // A pause in the stream: gives out a pending text run. A command cut short stays pending,
    // waiting for the rest of its bytes.
    std::vector<Event> Flush();
    // The end of the stream: a pending text run, and a command cut short as Kind::Truncated.
    // The decoder then starts a new stream at offset 0.
    std::vector<Event> Finish();
    // Bytes held back: an unfinished text run or command.
    size_t PendingSize() const { return pending_.size(); }
    bool PendingCommand() const { return state_ != State::Idle && state_ != State::Text; }
    // The most bytes one event (and so the decoder) holds.
    size_t MaxHeld() const;

private:
    enum class State { Idle, Text, Head, Data, NulData, Skip, Items };

    // Decodes `data`, whose first byte is at stream offset `base`.
    void Consume(std::string_view data, size_t base, std::vector<Event>& events);
    size_t TakeText(std::string_view data, size_t pos, std::vector<Event>& events);
    size_t TakeHead(std::string_view data, size_t pos, std::vector<Event>& events);
    size_t TakeData(std::string_view data, size_t pos, std::vector<Event>& events);
    size_t TakeNulData(std::string_view data, size_t pos, std::vector<Event>& events);
    size_t SkipData(std::string_view data, size_t pos, std::vector<Event>& events);
    size_t TakeItems(std::string_view data, size_t pos, std::vector<Event>& events);
    // Holds `bytes` of an item while there is room, counts the rest past.
    void HoldItemBytes(std::string_view bytes);
    void EmitItems(std::vector<Event>& events);
    void EmitUnknown(size_t length, std::vector<Event>& events);
    void Emit(Kind kind, Flaw flaw, size_t dataEnd, std::vector<Event>& events);

    size_t maxData_;
    State state_ = State::Idle;
    Bytes pending_;
    size_t pendingOffset_ = 0; // stream offset of pending_[0]
    size_t received_ = 0;      // bytes fed so far: the offset of the next byte
    // The command in progress
    const Row* row_ = nullptr;
    size_t total_ = 0;           // its length
    size_t keep_ = 0;            // how many of its bytes are held
    size_t skipLeft_ = 0;        // data bytes still to count past
    size_t terminatorsSeen_ = 0; // NulData ended by a count of terminators
    // A command of items in progress
    size_t itemsLeft_ = 0;    // items whose head has not come in yet
    Bytes itemHead_;          // the current item's head so far
    size_t itemDataLeft_ = 0; // the current item's data bytes still to come
    size_t itemsSkipped_ = 0; // bytes counted past, over the data limit
};

// The events of a whole stream, ended: Feed() then Finish().
std::vector<Event> DecodeStream(std::string_view data);
