// SPDX-License-Identifier: MIT
#include "commands/command_set.h"
#include "tests/support/fake_operator.h"
#include "tools/virtual_printer/escpos/cp437.h"
#include "tools/virtual_printer/escpos/decoder.h"
#include "tools/virtual_printer/escpos/trace_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iconv.h>

namespace {

// Decodes the whole stream in one call and turns each event into its trace line, in order; the
// piecewise tests below take this as the reference they must match.
std::vector<std::string> TraceOf(const Bytes& stream) {
    std::vector<std::string> lines;
    for (const Event& event : DecodeStream(stream)) {
        lines.push_back(TraceLine(event));
    }
    return lines;
}

// One command given as spaced hex, with the part of its trace line that should follow the offset
// and hex columns; the hex also serves as the printed name of the case.
struct CommandCase {
    std::string hex;
    std::string line; // the trace line after the offset and the hex column
    friend void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.hex; }
};

class TraceLineTest : public testing::TestWithParam<CommandCase> {};

TEST_P(TraceLineTest, OneCommandOneLine) {
    const std::vector<std::string> lines = TraceOf(Hex(GetParam().hex));
    ASSERT_EQ(lines.size(), 1u) << GetParam().hex;
    // A line opens with an 8-digit offset and two spaces, then the hex column, so "1B 40" must
    // give a line beginning "00000000  1B 40": a single event at offset zero carrying exactly
    // these bytes.
    EXPECT_EQ(lines[0].substr(0, 10 + GetParam().hex.size()), "00000000  " + GetParam().hex);
    // From column 52 on come the mnemonic, padded to 16 characters, and the description; "ESC @"
    // plus 11 spaces, then "initialise printer".
    EXPECT_EQ(lines[0].substr(52), GetParam().line);
}

// The cases cover each family: single ESC and GS commands with their parameters, text (bytes over
// 0x7F shown as code page 437 characters), vendor sequences opening with 02 or 1F, status queries,
// GS ( commands with a counted length, images, barcodes, unknown bytes, and streams that end
// inside a command.
INSTANTIATE_TEST_SUITE_P(
    Commands, TraceLineTest,
    testing::Values(
        CommandCase{"1B 40", "ESC @           initialise printer"},
        CommandCase{"1B 55 00", "ESC U 0         unidirectional printing off"},
        CommandCase{"1B 55 01", "ESC U 1         unidirectional printing on"},
        CommandCase{"1B 33 0E", "ESC 3 14        line spacing 14 dots"},
        CommandCase{"1B 64 06", "ESC d 6         print and feed 6 lines"},
        CommandCase{"1B 70 01 32 32",
                    "ESC p 1 50 50   drawer pulse on pin 5, on 100 ms, off 100 ms"},
        CommandCase{"1B 21 00", "ESC ! 0         print mode: font A"},
        CommandCase{"1B 21 31", "ESC ! 49        print mode: font B, double height, double width"},
        CommandCase{"1B 21 88", "ESC ! 136       print mode: font A, bold, underline"},
        CommandCase{"1D 56 42 18", "GS V 66 24      feed to the cutter plus 24 dots, partial cut"},
        CommandCase{"1D 56 41 48", "GS V 65 72      feed to the cutter plus 72 dots, full cut"},
        CommandCase{"1D 56 00", "GS V 0          full cut"},
        CommandCase{"1D 56 31", "GS V 49         partial cut"},
        CommandCase{"0A", "LF              print and line feed"},
        CommandCase{"0D", "CR              carriage return"},
        CommandCase{"48 69", "text            \"Hi\" (2 chars)"},
        CommandCase{"80 B0 E1 FF", "text            \"Ç░ß\u00a0\" (4 chars)"},
        CommandCase{"02 03 80", "vendor          vendor-specific: Print H"},
        CommandCase{"02 04 80 0F 1F 1B 1F F9 FF",
                    "vendor          vendor-specific: Set T = 0F, additional byte FF"},
        CommandCase{"1F 1B 1F FF 13", "vendor          vendor-specific: Set t = 13"},
        CommandCase{"1B 74 13", "ESC t 19        code page PC858"},
        CommandCase{"1B 74 63", "ESC t 99        code page 99 (not known here)"},
        CommandCase{"1B 52 02", "ESC R 2         international character set Germany"},
        CommandCase{"1D 21 11", "GS ! 0x11       double width and height"},
        CommandCase{"1D 21 70", "GS ! 0x70       width 8 times"},
        CommandCase{"1D 21 12", "GS ! 0x12       width 2 times, height 3 times"},
        CommandCase{"1B 61 01", "ESC a 1         centred"},
        CommandCase{"1B 61 32", "ESC a 50        right-justified"},
        CommandCase{"1B 45 01", "ESC E 1         emphasis on"},
        CommandCase{"1B 2D 02", "ESC - 2         underline 2 dots"},
        CommandCase{"1D 42 01", "GS B 1          reverse (white on black) on"},
        CommandCase{"1B 4D 01", "ESC M 1         font B (9×17)"},
        CommandCase{"1D 4C 20 00", "GS L 32         left margin 32 dots"},
        CommandCase{"1D 57 40 02", "GS W 576        print area width 576 dots"},
        CommandCase{"1B 5C F6 FF", "ESC \\ -10       move 10 dots left"},
        CommandCase{"1B 44 08 10 00", "ESC D           tab stops at columns 8, 16"},
        CommandCase{"10 04 04", "DLE EOT 4       roll paper status"},
        CommandCase{"10 05 02", "DLE ENQ 2       recover from an error after clearing the buffers"},
        CommandCase{"1D 72 31", "GS r 49         paper sensor status"},
        CommandCase{"1D 49 42", "GS I 66         maker's name"},
        CommandCase{"1D 61 FF", "GS a 255        automatic status back 0xFF"},
        CommandCase{"1D 56 61 05",
                    "GS V 97 5       full cut once the paper reaches the cutter plus 5 dots"},
        CommandCase{"1B 69", "ESC i           partial cut"},
        CommandCase{"1D 28 6B 03 00 31 45 31", "GS ( k          QR code: error correction level M"},
        CommandCase{"1D 28 4C 02 00 30 32", "GS ( L          print the graphics buffer"},
        CommandCase{"1D 28 7A 02 00 01 02", "GS ( z          unknown function, 2 bytes"},
        CommandCase{"1D 76 30 00 01 00 02 00 FF 0A",
                    "GS v 0          raster image 8×2 dots, normal"},
        CommandCase{"1B 2A 21 01 00 0A 1B 0D",
                    "ESC * 33        column image, 24-dot double density, 1 dots wide"},
        CommandCase{
            "1D 6B 49 05 7B 42 0A 31 32",
            "GS k CODE128    \"{B\\x0A12\" (not printed: a byte that code set B does not have)"},
        CommandCase{"1D 6B 02 34 30 00", "GS k EAN-13     \"40\""},
        CommandCase{"1B 57 00 00 00 00 40 02 F4 01",
                    "ESC W           page area at 0, 0, 576×500 dots"},
        CommandCase{"1B 78", "?               unknown command"},
        CommandCase{"1D 56 5A", "?               unknown command"},
        CommandCase{"07", "?               unknown command"},
        CommandCase{"1B 70 00 32", "truncated       command cut short by the end of the stream"},
        CommandCase{"1D", "truncated       command cut short by the end of the stream"},
        CommandCase{"02 04 80 05 1F",
                    "truncated       command cut short by the end of the stream"}),
    [](const auto& info) { // the bytes themselves: "1B_70_01_32_32"
        // Test names may hold only letters, digits and underscores, so each space in the hex
        // becomes an underscore.
        std::string name = info.param.hex;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// The mnemonics of a whole stream, one per trace line.
std::vector<std::string> Mnemonics(const Bytes& stream) {
    std::vector<std::string> mnemonics;
    for (const std::string& line : TraceOf(stream)) {
        // The mnemonic field is the 14 characters from column 52, padded on the right; trimming
        // the trailing spaces lets "ESC @" compare equal. An all-space field has no non-space
        // character, so npos + 1 wraps to 0 and the field becomes empty.
        std::string mnemonic = line.substr(52, 14);
        mnemonic.erase(mnemonic.find_last_not_of(' ') + 1);
        mnemonics.push_back(mnemonic);
    }
    return mnemonics;
}

// Pairs a CommandSet member that takes no arguments with the mnemonics that the stream StreamOf
// gives for it must decode to, in order.
struct StreamCase {
    std::string name;
    void (CommandSet::*action)();
    std::vector<std::string> mnemonics;
    friend void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }
};

class ActionTraceTest : public testing::TestWithParam<StreamCase> {};

// Every stream the program sends, produced by its own code, to its trace.
TEST_P(ActionTraceTest, StreamToMnemonics) {
    EXPECT_EQ(Mnemonics(StreamOf(GetParam().action)), GetParam().mnemonics);
}

// Reset, unidirectional off and line spacing 14, then six text lines each ended by LF, then a
// reset and a feed of 6 lines: 3 + 12 + 2 = 17 mnemonics.
std::vector<std::string> TestPrintMnemonics() {
    std::vector<std::string> m{"ESC @", "ESC U 0", "ESC 3 14"};
    for (int i = 0; i < 6; ++i) {
        m.insert(m.end(), {"text", "LF"});
    }
    m.insert(m.end(), {"ESC @", "ESC d 6"});
    return m;
}

// One reset, then two passes, print mode 0 (font A) and then 1 (font B), each a text line with two
// feeds, a larger mode for one more line and a reset; a full cut with 72 dots ends it, 1 + 2 × 8 +
// 1 = 18 mnemonics.
std::vector<std::string> ChartMnemonics() {
    std::vector<std::string> m{"ESC @"};
    for (const char* pass : {"0", "1"}) {
        // The larger mode is 48 on the first pass and 49 on the second, so it keeps that pass's
        // font bit (bit 0) while adding the bits for double height and width.
        m.insert(m.end(),
                 {std::string("ESC ! ") + pass, "text", "LF", "LF",
                  std::string("ESC ! ") + (pass[0] == '0' ? "48" : "49"), "text", "LF", "ESC @"});
    }
    m.push_back("GS V 65 72");
    return m;
}

INSTANTIATE_TEST_SUITE_P(
    Actions, ActionTraceTest,
    testing::Values(StreamCase{"TestPrint", &CommandSet::PrintTestPage, TestPrintMnemonics()},
                    StreamCase{"Drawer", &CommandSet::PulseDrawer, {"ESC p 0 50 50", "CR"}},
                    StreamCase{"Cut", &CommandSet::CutPaper, {"GS V 66 24"}},
                    StreamCase{"PrintH", &CommandSet::PrintH, {"vendor", "ESC d 6"}},
                    StreamCase{"SetT", &CommandSet::SetT, {"vendor", "LF", "LF"}},
                    StreamCase{"SetSmallT", &CommandSet::SetDefaultT, {"vendor", "LF", "LF"}},
                    StreamCase{"Chart", &CommandSet::PrintCodePage, ChartMnemonics()}),
    [](const auto& info) { return info.param.name; });

// The same two streams are fed one byte at a time; the events from every Feed plus those from
// Finish must render to exactly the lines of the one-call decode.
TEST(DecoderTest, PiecesOfAnySizeGiveTheSameEvents) {
    const Bytes stream =
        StreamOf(&CommandSet::PrintTestPage) + StreamOf(&CommandSet::PrintCodePage);
    const std::vector<std::string> whole = TraceOf(stream);
    EscPosDecoder decoder;
    std::vector<std::string> byByte;
    for (char c : stream) {
        // This overload of Feed returns the events that the byte completes; most single bytes
        // complete nothing and give an empty vector.
        for (const Event& event : decoder.Feed(std::string_view(&c, 1))) {
            byByte.push_back(TraceLine(event));
        }
    }
    // Finish gives out whatever is still held when the stream ends, such as an open text run or a
    // command cut short.
    for (const Event& event : decoder.Finish()) {
        byByte.push_back(TraceLine(event));
    }
    EXPECT_EQ(byByte, whole);
    // Offsets are counted from the start of the stream rather than from the current piece: ESC @
    // (2 bytes), ESC U 0 (3) and ESC 3 14 (3) put the fourth event at 2 + 3 + 3 = 8.
    EXPECT_EQ(whole.at(3).substr(0, 10), "00000008  ") << "offsets count the whole stream";
}

// Whole-stream events, as trace lines, of `stream` fed in pieces of `piece` bytes.
std::vector<std::string> TraceInPieces(const Bytes& stream, size_t piece) {
    // A fresh decoder for each call, so no held bytes carry over from one piece size to the next;
    // substr clips the last piece when it is shorter.
    EscPosDecoder decoder;
    std::vector<std::string> lines;
    for (size_t at = 0; at < stream.size(); at += piece) {
        for (const Event& event : decoder.Feed(std::string_view(stream).substr(at, piece))) {
            lines.push_back(TraceLine(event));
        }
    }
    for (const Event& event : decoder.Finish()) {
        lines.push_back(TraceLine(event));
    }
    return lines;
}

// A fixed seed and a linear congruential step give the same 5000 bytes on every run; unsigned
// arithmetic wraps rather than overflowing, and bits 16 and up pick the byte.
Bytes NoiseStream() {
    Bytes noise;
    unsigned state = 12345;
    for (int i = 0; i < 5000; ++i) {
        state = state * 1103515245u + 12345u;
        // Mostly the bytes that start and continue commands, so that prefixes break often.
        const char pick[] = {0x1B, 0x1D, 0x02, 0x1F, 0x04, (char)0x80, 'V', 'A', '!', 0x0A, 'x'};
        noise += pick[(state >> 16) % sizeof pick];
    }
    return noise;
}

struct PieceCase {
    std::string name;
    Bytes stream;
    friend void PrintTo(const PieceCase& c, std::ostream* os) { *os << c.name; }
};

class PiecesTest : public testing::TestWithParam<PieceCase> {};

// Bytes held for a command that turns out not to be one are decoded afresh, exactly as if the
// stream had come in one piece.
TEST_P(PiecesTest, AnyPieceSizeGivesTheWholeStreamsEvents) {
    // A piece of 4096 is larger than each short case, so it also checks that one Feed followed by
    // Finish matches DecodeStream.
    const std::vector<std::string> whole = TraceOf(GetParam().stream);
    for (size_t piece : {1, 2, 3, 5, 7, 4096}) {
        EXPECT_EQ(TraceInPieces(GetParam().stream, piece), whole) << "pieces of " << piece;
    }
}

// Each stream starts like a vendor sequence or a cut and then breaks off from it, so the bytes
// held across a piece boundary must be decoded again as whatever they turn out to be.
INSTANTIATE_TEST_SUITE_P(
    Streams, PiecesTest,
    testing::Values(PieceCase{"SetTPrefixBroken", Hex("02 04 80 05 1F 00 41 42")},
                    PieceCase{"SmallTPrefixBroken", Hex("1F 1B 1F 00 1B 40")},
                    PieceCase{"CutPrefixBroken", Hex("1D 56 5A 0A")},
                    PieceCase{"PrintHPrefixThenText", Hex("02 03 41 42 02 03 80")},
                    PieceCase{"Noise", NoiseStream()}),
    [](const auto& info) { return info.param.name; });

// Two hex halves with a Flush between them, and the mnemonics of every event given out across both
// halves and Finish.
struct PauseCase {
    std::string name;
    std::string before, after; // hex, with a pause between them
    std::vector<std::string> mnemonics;
    friend void PrintTo(const PauseCase& c, std::ostream* os) { *os << c.name; }
};

class PauseTest : public testing::TestWithParam<PauseCase> {};

// A pause gives out what is complete; a command it interrupts waits for its remaining bytes.
TEST_P(PauseTest, APauseFlushesOnlyWhatIsComplete) {
    EscPosDecoder decoder;
    std::vector<std::string> mnemonics;
    const auto collect = [&](const std::vector<Event>& events) {
        for (const Event& event : events) {
            mnemonics.push_back(DescribeEvent(event).mnemonic);
        }
    };
    // Order matters: Feed the first half, Flush as a pause, Feed the rest, then Finish. In
    // "InsideCut", "1D 56 41" is still waiting at the Flush and becomes "GS V 65 16" once 0x10 =
    // 16 arrives.
    collect(decoder.Feed(Hex(GetParam().before)));
    collect(decoder.Flush());
    collect(decoder.Feed(Hex(GetParam().after)));
    collect(decoder.Finish());
    // "EndsATextRun" expects two text events, because the pause gives out "AB" before "C" arrives.
    EXPECT_EQ(mnemonics, GetParam().mnemonics);
}

INSTANTIATE_TEST_SUITE_P(
    Pauses, PauseTest,
    testing::Values(PauseCase{"AfterEsc", "1B", "21 30 41 42", {"ESC ! 48", "text"}},
                    PauseCase{"InsideCut", "1D 56 41", "10", {"GS V 65 16"}},
                    PauseCase{"InsideSetT", "02 04 80 05", "1F 1B 1F F9 FF", {"vendor"}},
                    PauseCase{"EndsATextRun", "41 42", "43 0A", {"text", "text", "LF"}},
                    PauseCase{"StreamEndsInsideACommand", "1B 70", "00", {"truncated"}}),
    [](const auto& info) { return info.param.name; });

// 32 MB of text in 4 KB pieces, as a sender that never sends a line feed: the decoder holds
// at most one text run, gives out runs of at most kMaxTextRun bytes, and takes time linear in
// the stream (a decoder that rescans what it holds needs minutes here).
TEST(DecoderTest, EndlessTextIsGivenOutInBoundedRuns) {
    // 8192 pieces of 4096 bytes make 33,554,432 bytes, all 'A', with no line feed to end a run.
    const Bytes piece(4096, 'A');
    EscPosDecoder decoder;
    std::vector<Event> events;
    size_t total = 0;
    size_t longest = 0;
    size_t heldMost = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 8192; ++i) {
        // The two-argument Feed appends to `events`, which is cleared each round so it holds only
        // this piece's runs.
        events.clear();
        decoder.Feed(piece, events);
        for (const Event& event : events) {
            total += event.bytes.size();
            longest = std::max(longest, event.bytes.size());
        }
        // Sampled after every Feed, so the bound is checked at each point the caller could look.
        heldMost = std::max(heldMost, decoder.PendingSize());
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LE(heldMost, EscPosDecoder::kMaxTextRun);
    // Equality, not just a bound: at least one run must be given out at exactly the cap.
    EXPECT_EQ(longest, EscPosDecoder::kMaxTextRun);
    // No Finish is called, so the bytes still held are added in; together they must equal every
    // byte sent, none lost or given out twice.
    EXPECT_EQ(total + decoder.PendingSize(), 8192u * 4096u);
    EXPECT_LT(seconds, 30.0) << "32 MB took " << seconds << " s";
    // Keeps the measured time in the test report, beside the pass or fail.
    RecordProperty("seconds_for_32MB", std::to_string(seconds));
}

TEST(TraceLineTest, LongTextRunsAreShortenedWithTheirLength) {
    // 300 'x' then 128 0xB0 make one run of 428 bytes; the line shows only its first kShownText
    // characters, then an ellipsis and the full count.
    const std::vector<std::string> lines = TraceOf(Bytes(300, 'x') + Bytes(128, '\xB0'));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("\"" + std::string(kShownText, 'x') + "\"\u2026 (428 chars)"),
              std::string::npos)
        << lines[0];
}

// No trace line of any stream the program sends, or of noise, is much longer than a terminal.
TEST(TraceLineTest, NoLineIsLongerThan140Characters) {
    // A long code page chart, the vendor SetT sequence, noise, and a 5000-byte run of one byte
    // above 0x7F to stress the text shortening.
    const Bytes stream = StreamOf(&CommandSet::PrintCodePage) + StreamOf(&CommandSet::SetT) +
                         NoiseStream() + Bytes(5000, '\xDB');
    for (const std::string& line : TraceOf(stream)) {
        // Characters, not bytes: code page 437 characters take up to 3 bytes in UTF-8.
        const auto characters =
            std::count_if(line.begin(), line.end(), [](char c) { return (c & 0xC0) != 0x80; });
        EXPECT_LE(characters, 140) << line;
    }
}

TEST(TraceLineTest, OffsetsAreHexAsTheHeaderSays) {
    // The event is built from its offset, bytes and kind; 0x1A2B3C is printed as eight uppercase
    // hex digits, "001A2B3C", before the hex column.
    EXPECT_EQ(TraceLine(Event{0x1A2B3C, "\n", Kind::LineFeed}).substr(0, 12), "001A2B3C  0A");
    EXPECT_NE(TraceHeader().find("offset in the stream (hex)"), std::string::npos);
}

// The code page table against the C library's own converter.
TEST(Cp437Test, AgreesWithIconv) {
    // iconv_open returns (iconv_t)-1 when the C library has no CP437 converter, which stops the
    // test here rather than comparing against nothing.
    iconv_t converter = iconv_open("UTF-8", "CP437");
    ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1));
    for (int code = 0x80; code <= 0xFF; ++code) {
        // Each code from 0x80 to 0xFF is converted on its own; `out` starts zeroed, so whatever
        // iconv writes (at most 3 bytes) is followed by a NUL and reads back as a string.
        char in[1] = {static_cast<char>(code)};
        char out[8] = {};
        char* inPtr = in;
        char* outPtr = out;
        size_t inLeft = 1, outLeft = sizeof out;
        ASSERT_NE(iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft), static_cast<size_t>(-1));
        EXPECT_EQ(Cp437ToUtf8(static_cast<unsigned char>(code)), std::string(out)) << code;
    }
    // The converter holds state and resources of its own, so it is closed once the loop is done.
    iconv_close(converter);
}

} // namespace
