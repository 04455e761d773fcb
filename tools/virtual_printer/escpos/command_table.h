// SPDX-License-Identifier: MIT
#pragma once

#include "tools/virtual_printer/escpos/command.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// The commands the decoder knows: one row per command, with the rule that says how long it
// is. Every length in the decoder comes from these rules, through Resolve() below.
enum class Rule : uint8_t {
    Fixed,    // `size` bytes in all
    Literal,  // `size` bytes, each as in `pattern` (kAnyByte matches any byte)
    Counted,  // a head of `size` bytes, then as many data bytes as `count` reads from the head
    NulEnded, // a head of `size` bytes, then data ended by a NUL (or by `terminators` bytes
              // equal to `terminator`): at most `limit` bytes, each 0x20-0x7E when
              // `printable`, any byte but NUL otherwise
    Items,    // a head of `size` bytes, then as many items as `count` reads from the head,
              // each a small head of its own (ItemHeadSize) and the data it counts
    Select,   // byte `size - 1` picks one of `rows` (the first whose [low, high] holds it)
    Prefix,   // a first byte (ESC, GS, FS, DLE, ...): the second byte picks one of `rows`;
              // a second byte that picks none makes an unknown command of `size` bytes
};

// Where a Counted command's data length comes from; `at` is the first byte read.
enum class Count : uint8_t {
    None,
    Byte,        // n
    Word,        // nL nH (also pL pH)
    Word4,       // p1 p2 p3 p4
    RasterXY,    // xL xH yL yH: x * y
    ColumnImage, // m nL nH (ESC *): n columns of 1 byte (m 0, 1) or 3 bytes (m 32, 33)
    DownloadXY,  // x y (GS *): x * y * 8
    BmpFile,     // the 4-byte size of a Windows BMP file whose first 6 bytes end the head
    // Items: how many there are, and how long each one's data is
    UserCharacters, // ESC & y c1 c2: c2 - c1 + 1 items, each x then y * x bytes
    NvImages,       // FS q n: n items, each xL xH yL yH then x * y * 8 bytes
};

inline constexpr int16_t kAnyByte = -1;

struct Row {
    uint8_t low = 0, high = 0; // the byte values that pick this row in its list
    const char* name = "";     // "GS v 0": one word for each byte it names
    Kind kind = Kind::Unknown;
    Rule rule = Rule::Fixed;
    uint8_t size = 1;
    Count count = Count::None;
    uint8_t at = 0;          // Counted: where the count starts
    uint16_t limit = 0;      // NulEnded
    bool printable = false;  // NulEnded
    uint8_t terminator = 0;  // NulEnded: the byte that ends the data
    uint8_t terminators = 1; // NulEnded: how many of them end it
    bool block = false;      // a pL pH (or p1-p4) block whose kind depends on its function
    std::span<const Row> rows{};
    std::span<const int16_t> pattern{};
};

// What the bytes held so far make of the command they start.
struct Resolution {
    enum class Step : uint8_t {
        More,    // one more byte is needed to tell
        Known,   // `length` bytes in all; the data (if any) starts at `row->size`
        NulData, // the head is complete; data up to a NUL follows (see row->limit, printable)
        Items,   // the head is complete; the items follow (see ItemCount)
        Unknown, // the first `length` bytes are a command not known here; what follows them
                 // is decoded afresh
    };
    Step step = Step::More;
    const Row* row = nullptr;
    size_t length = 0;
};

// `held` starts with a byte that is not text and holds at least that byte. Looks at no more
// than the command's head (at most kMaxHead bytes).
Resolution Resolve(std::string_view held);
inline constexpr size_t kMaxHead = 16;

// Items: how many items follow the head, how long an item's own head is, and how many data
// bytes follow that item head.
size_t ItemCount(const Row& row, std::string_view head);
size_t ItemHeadSize(const Row& row);
size_t ItemDataSize(const Row& row, std::string_view head, std::string_view itemHead);

// The row that `bytes` (a command's first bytes) decode as, or nullptr for an unknown command.
const Row* RowOf(std::string_view bytes);

// The kind of a decoded command: the row's, or for a pL pH block the one its family and
// function give.
Kind KindOf(const Row& row, std::string_view bytes);

// The name of a pL pH block's family ("GS ( k", "GS 8 L", "FS ( A") from its first bytes.
std::string BlockName(std::string_view bytes);
