// SPDX-License-Identifier: MIT
#pragma once

#include "commands/bytes.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// What a receipt printer makes of a stretch of the byte stream it receives.
enum class Kind {
    Text,            // printable bytes, 0x20-0x7E and 0x80-0xFF
    Initialise,      // ESC @
    Unidirectional,  // ESC U n
    LineSpacing,     // ESC 3 n
    FeedLines,       // ESC d n
    DrawerPulse,     // ESC p m t1 t2
    PrintMode,       // ESC ! n
    Cut,             // GS V m [n]
    LineFeed,        // LF
    CarriageReturn,  // CR
    VendorPrintH,    // 02 03 80
    VendorSetT,      // 02 04 80 T 1F 1B 1F F9 x
    VendorSetSmallT, // 1F 1B 1F FF t
    Unknown,         // a control byte, or ESC/GS with a function byte that is not known here
    Truncated,       // a command cut short by the end of the stream
};

struct Event {
    size_t offset; // of the first byte in the whole stream
    Bytes bytes;
    Kind kind;
};

// Splits a byte stream into printer commands and text runs. Bytes may arrive in pieces of any
// size and the events are the same whatever the pieces: a command once its last byte is in, a
// text run once a non-text byte follows it. A text run longer than kMaxTextRun is given out in
// runs of kMaxTextRun bytes, so the decoder never holds more than that (plus one command).
// Each byte is looked at a bounded number of times: decoding takes time linear in the stream.
class EscPosDecoder {
public:
    static constexpr size_t kMaxTextRun = 4096;
    static constexpr size_t kMaxCommand = 9; // the longest command, Set T

    // Appends the events completed by `data` to `events`.
    void Feed(std::string_view data, std::vector<Event>& events);
    std::vector<Event> Feed(std::string_view data);
    // A pause in the stream: gives out a pending text run. A command cut short stays pending,
    // waiting for the rest of its bytes.
    std::vector<Event> Flush();
    // The end of the stream: a pending text run, and a command cut short as Truncated. The
    // decoder then starts a new stream at offset 0.
    std::vector<Event> Finish();
    // Bytes held back: an unfinished text run or command.
    size_t PendingSize() const { return pending_.size(); }
    bool PendingCommand() const { return !pending_.empty() && !pendingIsText_; }

private:
    // Decodes `data`, whose first byte is at stream offset `base`.
    void Consume(std::string_view data, size_t base, std::vector<Event>& events);
    size_t TakeText(std::string_view data, size_t pos, size_t base, std::vector<Event>& events);
    size_t TakeCommand(std::string_view data, size_t pos, size_t base, std::vector<Event>& events);
    void EmitPending(Kind kind, std::vector<Event>& events);

    Bytes pending_;
    bool pendingIsText_ = false;
    size_t pendingOffset_ = 0; // stream offset of pending_[0]
    size_t received_ = 0;      // bytes fed so far: the offset of the next byte
};

// The events of a whole stream, ended: Feed() then Finish().
std::vector<Event> DecodeStream(std::string_view data);

// Whether a byte prints as a character.
inline bool IsText(unsigned char byte) {
    return byte >= 0x20 && byte != 0x7F;
}
