// SPDX-License-Identifier: MIT
// Feeds any bytes, as a network printer may receive them, through the decoder (whole and in
// pieces) and the renderer, and checks what must hold whatever arrives:
//  - the events cover the input exactly, in order, with their offsets, whatever the pieces;
//  - no event holds more than a text run or a command may hold, a text run holds only text,
//    no trace line is longer than 140 characters;
//  - a small limit on a command's data changes what is held, never where commands begin and
//    end;
//  - every receipt is the paper's width and at most the preview's limit long, and the
//    renderer's memory stays within the paper.
#include "tools/virtual_printer/escpos/decoder.h"
#include "tools/virtual_printer/escpos/trace_format.h"
#include "tools/virtual_printer/render/modelled_renderer.h"
#include "tools/virtual_printer/render/quiet_gui.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace {

// A small limit, so that the cut-short path is taken often and each input stays quick.
constexpr int kLimit = ReceiptRenderer::kMinMaxHeight;
// A small limit on a command's data, so that the skipping path is taken often.
constexpr size_t kDataLimit = 64;

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

std::vector<Event> DecodeInPieces(std::string_view data, size_t piece, size_t dataLimit) {
    EscPosDecoder decoder(dataLimit);
    std::vector<Event> events;
    for (size_t at = 0; at < data.size(); at += piece) {
        decoder.Feed(data.substr(at, piece), events);
    }
    for (Event& event : decoder.Finish()) {
        events.push_back(std::move(event));
    }
    return events;
}

void CheckEvents(std::string_view data, const std::vector<Event>& events, size_t maxHeld) {
    size_t offset = 0;
    for (const Event& event : events) {
        Require(event.offset == offset);
        Require(data.substr(offset, event.bytes.size()) == event.bytes);
        Require(event.kind == Kind::Text ? event.bytes.size() <= EscPosDecoder::kMaxTextRun
                                         : event.bytes.size() <= maxHeld);
        Require(event.kind != Kind::Text ||
                std::all_of(event.bytes.begin(), event.bytes.end(),
                            [](char c) { return IsText(static_cast<unsigned char>(c)); }));
        Require((event.skipped > 0) == (event.flaw == Flaw::Skipped) ||
                event.kind == Kind::Truncated);
        Require(event.dataAt <= event.dataEnd || event.dataEnd == 0);
        Require(event.dataEnd <= event.bytes.size());
        const std::string line = TraceLine(event);
        Require(std::count_if(line.begin(), line.end(),
                              [](char c) { return (c & 0xC0) != 0x80; }) <= 140);
        offset += event.Length();
    }
    Require(offset == data.size());
}

bool SameEvents(const std::vector<Event>& a, const std::vector<Event>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Event& x, const Event& y) {
        return x.offset == y.offset && x.kind == y.kind && x.bytes == y.bytes && x.flaw == y.flaw &&
               x.skipped == y.skipped;
    });
}

bool SameBoundaries(const std::vector<Event>& a, const std::vector<Event>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Event& x, const Event& y) {
        return x.offset == y.offset && x.Length() == y.Length() && x.kind == y.kind;
    });
}

void CheckReceipt(const Receipt& receipt) {
    Require(receipt.image.width() == ReceiptRenderer::kPaperWidth);
    Require(receipt.image.height() >= 1 && receipt.image.height() <= kLimit);
    Require(receipt.cutShort == (receipt.lengthDots > kLimit - 40));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The glyphs need a QGuiApplication; it lives as long as the run.
    static std::unique_ptr<QGuiApplication> application = MakeQuietGuiApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const std::string_view data(reinterpret_cast<const char*>(bytes), size);
    const std::vector<Event> events = DecodeStream(data);
    CheckEvents(data, events, EscPosDecoder().MaxHeld());
    const size_t piece = 1 + (size > 0 ? bytes[0] % 13 : 0);
    Require(SameEvents(DecodeInPieces(data, piece, EscPosDecoder::kMaxData), events));
    const std::vector<Event> limited = DecodeInPieces(data, piece, kDataLimit);
    CheckEvents(data, limited, EscPosDecoder(kDataLimit).MaxHeld());
    Require(SameBoundaries(limited, events));
    Require(SameEvents(DecodeInPieces(data, size + 1, kDataLimit), limited));

    static ModelledRenderer renderer(kLimit); // kept, as the printer keeps it, between inputs
    renderer.Reset();
    for (const Event& event : events) {
        if (std::optional<Receipt> receipt = renderer.Apply(event)) {
            CheckReceipt(*receipt);
        }
    }
    if (std::optional<Receipt> rest = renderer.TakeUnfinished()) {
        CheckReceipt(*rest);
    }
    Require(renderer.MemoryBytes() <= size_t{ReceiptRenderer::kPaperWidth} * kLimit);
    return 0;
}
