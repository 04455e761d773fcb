// SPDX-License-Identifier: MIT
// Telling a reply apart from what else a printer sends: its own status blocks, flow control,
// noise, and replies that come in pieces.
#include "commands/status_replies.h"
#include "tests/support/fake_operator.h"

#include <gtest/gtest.h>

namespace {

// statusBlocks defaults to 0, so cases without status blocks can leave it out.
struct ScanCase {
    std::string name;
    ReplyShape shape;
    std::vector<std::string> reads; // hex, one entry per read
    std::string reply;              // hex; empty: no reply is found
    int statusBlocks = 0;
};

void PrintTo(const ScanCase& c, std::ostream* out) {
    *out << c.name;
}

// Builds count copies of one hex byte joined by single spaces, the form Hex reads.
std::string Repeated(const std::string& hexByte, int count) {
    std::string hex;
    for (int i = 0; i < count; ++i) {
        hex += (hex.empty() ? "" : " ") + hexByte;
    }
    return hex;
}

class ReplyScannerTest : public testing::TestWithParam<ScanCase> {};

// Feeds the reads in order to one scanner; an empty reply field means no reply may be complete,
// and Reply is read only when one is.
TEST_P(ReplyScannerTest, FindsTheReplyAndOnlyTheReply) {
    const ScanCase& c = GetParam();
    ReplyScanner scanner(c.shape);
    for (const std::string& read : c.reads) {
        scanner.Take(Hex(read));
    }
    EXPECT_EQ(scanner.Complete(), !c.reply.empty());
    EXPECT_EQ(ToHex(scanner.Complete() ? scanner.Reply() : ""), c.reply);
    EXPECT_EQ(scanner.StatusBlocks(), c.statusBlocks);
}

const auto S = ReplyShape::StatusByte;
const auto B = ReplyShape::IdentityByte;
const auto T = ReplyShape::IdentityText;
// Eighty text bytes is the longest text the scanner accepts, since 81 gives no reply.
const std::string kEighty = Repeated("41", 80);

// The cases show these rules. A status block is 4 bytes and may span reads. XON and XOFF are
// dropped even inside a block or a text. A reply byte arriving mid-block ends that block
// uncounted. Only the first reply counts. A text broken off by another byte restarts at the next
// 5F.
INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyScannerTest,
    testing::Values(
        ScanCase{"StatusByteAllClear", S, {"12"}, "12"},
        ScanCase{"StatusByteEveryMeaningfulBit", S, {"7E"}, "7E"},
        ScanCase{"Bit4ClearIsNoStatusByte", S, {"02"}, ""},
        ScanCase{"Bit7SetIsNoStatusByte", S, {"92"}, ""},
        ScanCase{"XonAndXoffAreNoReplies", S, {"11 13"}, ""},
        ScanCase{"GarbageThenReply", S, {"FF 00 80 55 12"}, "12"},
        ScanCase{"StatusBlockBeforeReply", S, {"14 00 00 00 16"}, "16", 1},
        ScanCase{"StatusBlockSplitAcrossReads", S, {"3C 40", "00", "0F 16"}, "16", 1},
        ScanCase{"StatusBlockBrokenOffByTheReply", S, {"14 00 12"}, "12", 0},
        ScanCase{"FlowControlInsideAStatusBlock", S, {"14 11 00 13 00 00 12"}, "12", 1},
        ScanCase{"ReplyInALaterRead", S, {"", "FF", "32"}, "32"},
        ScanCase{"OnlyTheFirstReplyCounts", S, {"12 7E"}, "12"},
        ScanCase{"IdentityByte", B, {"20"}, "20"},
        ScanCase{"StatusBlockBeforeIdentityByte", B, {"3C 40 00 0F 20"}, "20", 1},
        ScanCase{"StatusByteIsNoIdentityByte", B, {"12 02"}, "02"},
        ScanCase{"Text", T, {"5F 54 4D 2D 54 32 30 00"}, "5F 54 4D 2D 54 32 30 00"},
        ScanCase{"TextInPieces", T, {"5F 54 4D", "2D 54", "32 30 00"}, "5F 54 4D 2D 54 32 30 00"},
        ScanCase{"FlowControlInsideText", T, {"5F 54 11 4D 00"}, "5F 54 4D 00"},
        ScanCase{"EmptyText", T, {"5F 00"}, "5F 00"},
        ScanCase{"TextBrokenOffStartsAfresh", T, {"5F 41 07 5F 42 00"}, "5F 42 00"},
        ScanCase{"TextOfEightyCharacters", T, {"5F " + kEighty + " 00"}, "5F " + kEighty + " 00"},
        ScanCase{"TextOfEightyOneIsNoReply", T, {"5F " + kEighty + " 41 00"}, ""},
        ScanCase{"StatusBlockBeforeText", T, {"10 00 00 00 5F 41 00"}, "5F 41 00", 1},
        ScanCase{"UnendedText", T, {"5F 41 42"}, ""}),
    [](const auto& info) { return info.param.name; });

TEST(ReplyScanner, CountsWhatItPassedOver) {
    ReplyScanner scanner(ReplyShape::StatusByte);
    scanner.Take(Hex("FF 14 00 00 00 11 12 55"));
    // The count is 6: the FF, the four bytes of 14 00 00 00, and the 11; the reply 12 and the 55
    // after it are not counted.
    EXPECT_EQ(scanner.Skipped(), 6u) << "the noise, the status block and the XON";
}

// TextOfReply drops the leading 5F and the closing 00, and gives empty text for a reply that is
// not text.
TEST(ReplyText, IsTheTextWithoutItsFrame) {
    EXPECT_EQ(TextOfReply(Hex("5F 54 4D 00")), "TM");
    EXPECT_EQ(TextOfReply(Hex("5F 00")), "");
    EXPECT_EQ(TextOfReply(Hex("12")), "");
}

TEST(Queries, AreTheRealTimeStatusAndIdentityCommands) {
    std::vector<std::string> sent;
    for (const QueryInfo& query : Queries()) {
        sent.push_back(std::string(query.name) + " " + ToHex(query.bytes));
    }
    EXPECT_EQ(sent, std::vector<std::string>(
                        {"DLE EOT 1 10 04 01", "DLE EOT 2 10 04 02", "DLE EOT 3 10 04 03",
                         "DLE EOT 4 10 04 04", "GS I 1 1D 49 01", "GS I 2 1D 49 02",
                         "GS I 3 1D 49 03", "GS I 65 1D 49 41", "GS I 66 1D 49 42",
                         "GS I 67 1D 49 43", "GS I 68 1D 49 44"}));
}

} // namespace
