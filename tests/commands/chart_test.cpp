// SPDX-License-Identifier: MIT
#include "commands/command_set.h"
#include "tests/support/fake_operator.h"

#include <gtest/gtest.h>

namespace {

// The stream as a printer manual would list it, built here without the production loop.
std::vector<Bytes> ExpectedPieces() {
    // Counting this list gives 522 pieces: the reset, then per pass a mode command, 128 one-byte
    // codes, a line feed pair, a second mode command, 128 codes and the closing bytes (260 per
    // pass), and the final four-byte command.
    std::vector<Bytes> pieces{Hex("1B 40")};
    const char* modes[2][2] = {{"1B 21 00", "1B 21 30"}, {"1B 21 01", "1B 21 31"}};
    for (auto& pass : modes) {
        pieces.push_back(Hex(pass[0]));
        // Each code from 0x80 through 0xFF is its own one-byte piece, so comparing the pieces also
        // checks that the chart is sent one byte at a time.
        for (int code = 0x80; code <= 0xFF; ++code) {
            pieces.push_back(Bytes(1, static_cast<char>(code)));
        }
        pieces.push_back(Hex("0A 0A"));
        pieces.push_back(Hex(pass[1]));
        for (int code = 0x80; code <= 0xFF; ++code) {
            pieces.push_back(Bytes(1, static_cast<char>(code)));
        }
        pieces.push_back(Hex("0A 1B 40"));
    }
    pieces.push_back(Hex("1D 56 41 48"));
    return pieces;
}

Bytes Joined(const std::vector<Bytes>& pieces) {
    Bytes all;
    for (const Bytes& piece : pieces) {
        all += piece;
    }
    return all;
}

// Members are built in declaration order, so the three fakes exist before actions is given
// references to them.
class ChartTest : public testing::Test {
protected:
    FakeInputs inputs;
    RecordingNotice notice;
    RecordingSender sender;
    CommandSet actions{inputs, notice, sender};
};

TEST_F(ChartTest, StreamPiecesAndPositions) {
    inputs.port = "COM3";
    actions.PrintCodePage();
    const std::vector<Bytes>& pieces = sender.pieces;
    ASSERT_EQ(pieces.size(), 522u);
    EXPECT_EQ(pieces, ExpectedPieces());
    const Bytes all = Joined(pieces);
    // Byte count: 2 + 2 × (3 + 128 + 2 + 3 + 128 + 3) + 4 = 540; pass 0 fills positions 2 to 268,
    // pass 1 starts at 269 and the last command starts at 536.
    ASSERT_EQ(all.size(), 540u);
    EXPECT_EQ(ToHex(all.substr(0, 2)), "1B 40");
    EXPECT_EQ(ToHex(all.substr(2, 3)), "1B 21 00") << "the 0x00 parameter must be sent";
    EXPECT_EQ(ToHex(all.substr(266, 3)), "0A 1B 40") << "pass 0 ends at position 268";
    EXPECT_EQ(ToHex(all.substr(269, 3)), "1B 21 01") << "pass 1 starts at position 269";
    EXPECT_EQ(ToHex(all.substr(536)), "1D 56 41 48");
    // After the chart the command buffer holds the last mode command of pass 1, while the sent
    // list stays empty because the chart goes out only as pieces.
    EXPECT_EQ(ToHex(actions.commandBuffer), "1B 21 31");
    EXPECT_TRUE(sender.sent.empty());
}

// Between the two runs every input the chart could read is changed, and the command buffer is too;
// equal pieces show that the chart depends on none of them.
TEST_F(ChartTest, TwoChartsAreIdenticalWhateverTheOtherInputs) {
    inputs.port = "LPT2";
    actions.PrintCodePage();
    const std::vector<Bytes> first = sender.pieces;
    sender.pieces.clear();
    inputs.tValue = "G";
    inputs.defaultTValue = "-1";
    inputs.additionalCommand = true;
    actions.commandBuffer = Hex("AA");
    actions.PrintCodePage();
    EXPECT_EQ(sender.pieces, first);
}

} // namespace
