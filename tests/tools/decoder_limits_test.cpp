// SPDX-License-Identifier: MIT
// The decoder's bounds: data longer than its limit is counted past without being held, data
// that should end in a NUL and does not is ended where it must, and any stream decodes in
// time linear in its length, the same however it is cut into reads.
#include "tests/support/fake_operator.h"
#include "tools/virtual_printer/escpos/decoder.h"
#include "tools/virtual_printer/escpos/trace_format.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

// Events of `stream` fed `piece` bytes at a time, with the greatest bytes held meanwhile.
struct Decoded {
    std::vector<Event> events;
    size_t heldMost = 0;
};

Decoded DecodeInPieces(const Bytes& stream, size_t piece, size_t maxData) {
    EscPosDecoder decoder(maxData);
    Decoded out;
    for (size_t at = 0; at < stream.size(); at += piece) {
        decoder.Feed(std::string_view(stream).substr(at, piece), out.events);
        out.heldMost = std::max(out.heldMost, decoder.PendingSize());
    }
    for (Event& event : decoder.Finish()) {
        out.events.push_back(std::move(event));
    }
    return out;
}

// A raster image `widthBytes` * 8 dots wide and `rows` high, every data byte 0x0A, 0x0D or
// 0x1B (which would be line feeds and commands if they were not data).
Bytes Raster(unsigned widthBytes, unsigned rows) {
    Bytes image = Hex("1D 76 30 00");
    for (unsigned v : {widthBytes, rows}) {
        image += static_cast<char>(v & 0xFF);
        image += static_cast<char>(v >> 8);
    }
    for (size_t i = 0; i < size_t{widthBytes} * rows; ++i) {
        image += "\x0A\x0D\x1B"[i % 3];
    }
    return image;
}

struct SkipCase {
    std::string name;
    size_t piece;
    friend void PrintTo(const SkipCase& c, std::ostream* os) { *os << c.name; }
};

class SkippedDataTest : public testing::TestWithParam<SkipCase> {};

// A 64 KB image under a limit of 1 KB: counted past, never held; the text after it is text.
TEST_P(SkippedDataTest, DataOverTheLimitIsCountedPastUnheld) {
    constexpr size_t kLimit = 1024;
    const Bytes image = Raster(64, 1024);
    const Decoded d = DecodeInPieces(image + "Z\n", GetParam().piece, kLimit);
    ASSERT_EQ(d.events.size(), 3u);
    const Event& e = d.events[0];
    EXPECT_EQ(e.kind, Kind::RasterImage);
    EXPECT_EQ(e.flaw, Flaw::Skipped);
    EXPECT_EQ(e.Length(), image.size());
    EXPECT_EQ(e.bytes, image.substr(0, 8 + EscPosDecoder::kKeptData));
    EXPECT_EQ(e.Word(4), 64u) << "the head is kept, so the image can still be named";
    EXPECT_EQ(d.events[1].bytes, "Z");
    EXPECT_EQ(d.events[1].offset, image.size());
    EXPECT_EQ(d.events[2].kind, Kind::LineFeed);
    EXPECT_LE(d.heldMost, 8 + EscPosDecoder::kKeptData);
    EXPECT_NE(TraceLine(e).find("raster image 512\u00d71024 dots, normal (65544 bytes, too long: "
                                "skipped)"),
              std::string::npos)
        << TraceLine(e);
}

// Commands made of items (FS q's images, ESC &'s characters) are counted item by item past
// the limit: the item heads are still read, so the command ends where it does.
TEST_P(SkippedDataTest, ItemsOverTheLimitAreCountedPast) {
    constexpr size_t kLimit = 64;
    Bytes images = Hex("1C 71 03");
    for (unsigned rows : {1u, 40u, 2u}) { // 8 x 8, 8 x 320 and 8 x 16 dots
        images += Hex("01 00") + static_cast<char>(rows) + '\0' + Bytes(rows * 8, '\x1B');
    }
    // 95 characters, each 0 columns wide: heads without data
    const Bytes characters = Hex("1B 26 03 20 7E") + Bytes(95, '\0');
    const Decoded d = DecodeInPieces(images + characters + "Z\n", GetParam().piece, kLimit);
    ASSERT_EQ(d.events.size(), 4u);
    EXPECT_EQ(d.events[0].kind, Kind::DefineNvImages);
    EXPECT_EQ(d.events[0].flaw, Flaw::Skipped);
    EXPECT_EQ(d.events[0].Length(), images.size());
    EXPECT_EQ(d.events[0].bytes, images.substr(0, 3 + EscPosDecoder::kKeptData));
    EXPECT_EQ(d.events[1].kind, Kind::DefineUserCharacters);
    EXPECT_EQ(d.events[1].flaw, Flaw::Skipped) << "100 bytes over a limit of 64";
    EXPECT_EQ(d.events[1].Length(), characters.size());
    EXPECT_EQ(d.events[2].bytes, "Z");
    EXPECT_LE(d.heldMost, 5 + kLimit);
}

INSTANTIATE_TEST_SUITE_P(Pieces, SkippedDataTest,
                         testing::Values(SkipCase{"OneRead", 1 << 20}, SkipCase{"Bytes", 1},
                                         SkipCase{"FourK", 4096}),
                         [](const auto& info) { return info.param.name; });

// Under the limit the same image is held whole, its data as sent.
TEST(DecoderLimitsTest, DataWithinTheLimitIsHeldWhole) {
    const Bytes image = Raster(64, 1024);
    const Decoded d = DecodeInPieces(image, 4096, EscPosDecoder::kMaxData);
    ASSERT_EQ(d.events.size(), 1u);
    EXPECT_EQ(d.events[0].flaw, Flaw::None);
    EXPECT_EQ(d.events[0].Data(), std::string_view(image).substr(8));
}

// GS 8 L announcing 16 MB and sending it: counted past in linear time, memory bounded.
TEST(DecoderLimitsTest, AHugeCountedBlockStaysBounded) {
    const size_t kData = 16u << 20;
    Bytes stream = Hex("1D 38 4C 00 00 00 01") + Hex("30 70") + Bytes(kData - 2, '\x1B') + "X";
    const auto start = std::chrono::steady_clock::now();
    const Decoded d = DecodeInPieces(stream, 65536, EscPosDecoder::kMaxData);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(d.events.size(), 2u);
    EXPECT_EQ(d.events[0].kind, Kind::GraphicsStoreRaster);
    EXPECT_EQ(d.events[0].flaw, Flaw::Skipped);
    EXPECT_EQ(d.events[0].Length(), 7 + kData);
    EXPECT_EQ(d.events[1].bytes, "X");
    EXPECT_LE(d.heldMost, EscPosDecoder().MaxHeld());
    EXPECT_LT(seconds, 20.0);
}

struct UnendedCase {
    std::string name;
    Bytes stream;
    Kind kind;
    Bytes data;            // the command's data
    std::string afterward; // the mnemonic of the event after it
    friend void PrintTo(const UnendedCase& c, std::ostream* os) { *os << c.name; }
};

class UnendedTest : public testing::TestWithParam<UnendedCase> {};

// NUL-terminated data ends at a byte it cannot hold, or at its greatest length; that byte is
// decoded afresh.
TEST_P(UnendedTest, DataWithoutItsNulEndsWhereItMust) {
    const std::vector<Event> events = DecodeStream(GetParam().stream);
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0].kind, GetParam().kind);
    EXPECT_EQ(events[0].flaw, Flaw::Unended);
    EXPECT_EQ(events[0].Data(), GetParam().data);
    EXPECT_EQ(DescribeEvent(events[1]).mnemonic, GetParam().afterward);
    EXPECT_NE(TraceLine(events[0]).find("not ended by NUL"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnendedTest,
    testing::Values(
        UnendedCase{"BarcodeAtALineFeed", Hex("1D 6B 04 41 42 0A 43"), Kind::Barcode, "AB", "LF"},
        UnendedCase{"BarcodeAtACommand", Hex("1D 6B 04 41 1B 40"), Kind::Barcode, "A", "ESC @"},
        UnendedCase{"BarcodeTooLong", Hex("1D 6B 04") + Bytes(300, 'A'), Kind::Barcode,
                    Bytes(255, 'A'), "text"},
        UnendedCase{"TabStopsTooMany", Hex("1B 44") + Bytes(32, '\x08') + Hex("0A"), Kind::TabStops,
                    Bytes(32, '\x08'), "LF"}),
    [](const auto& info) { return info.param.name; });

// Bytes that start and continue the commands of every family, mixed: pieces of any size give
// the events of the whole stream.
Bytes CommandNoise() {
    const char pick[] = {0x1B, 0x1D, 0x1C, 0x10, 0x04, 0x14, '(',  'k',  'L',  'v', '0',
                         '8',  '*',  'D',  'Z',  'V',  0x00, 0x01, 0x02, 0x0A, 'A', 0x31};
    Bytes noise;
    unsigned state = 98765;
    for (int i = 0; i < 20000; ++i) {
        state = state * 1103515245u + 12345u;
        noise += pick[(state >> 16) % sizeof pick];
    }
    return noise;
}

TEST(DecoderLimitsTest, NoiseDecodesTheSameInAnyPieces) {
    const Bytes noise = CommandNoise();
    const Decoded whole = DecodeInPieces(noise, noise.size(), 256);
    size_t covered = 0;
    for (const Event& event : whole.events) {
        EXPECT_EQ(event.offset, covered);
        covered += event.Length();
    }
    EXPECT_EQ(covered, noise.size());
    for (size_t piece : {1, 2, 3, 7, 64}) {
        const Decoded cut = DecodeInPieces(noise, piece, 256);
        ASSERT_EQ(cut.events.size(), whole.events.size()) << "pieces of " << piece;
        for (size_t i = 0; i < cut.events.size(); ++i) {
            ASSERT_EQ(cut.events[i].offset, whole.events[i].offset) << "pieces of " << piece;
            ASSERT_EQ(cut.events[i].bytes, whole.events[i].bytes);
            ASSERT_EQ(cut.events[i].kind, whole.events[i].kind);
        }
    }
}

} // namespace
