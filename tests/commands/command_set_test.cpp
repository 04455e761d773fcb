// SPDX-License-Identifier: MIT
#include "commands/command_set.h"
#include "commands/errors.h"
#include "tests/support/fake_operator.h"
#include "tests/support/test_names.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class CommandSetTest : public testing::Test {
protected:
    FakeInputs inputs;
    RecordingNotice notice;
    RecordingSender sender;
    CommandSet actions{inputs, notice, sender};

    // Records a failure unless exactly one send happened, but still returns the first send or
    // empty bytes, so the test can go on without indexing an empty list.
    Bytes OnlySent() {
        EXPECT_EQ(sender.sent.size(), 1u);
        return sender.sent.empty() ? Bytes() : sender.sent.front();
    }
};

// Expected test print: 8 header bytes, six lines of 40 'H' plus a newline (246 bytes) and 5
// closing bytes, 259 in all; the header's fifth byte is 00.
Bytes TestPrint() {
    Bytes line(40, 'H');
    line += '\n';
    Bytes bytes = Hex("1B 40 1B 55 00 1B 33 0E");
    for (int i = 0; i < 6; ++i) {
        bytes += line;
    }
    return bytes + Hex("1B 40 1B 64 06");
}

TEST_F(CommandSetTest, TestPrintIs259BytesWithItsNulSent) {
    inputs.port = "COM1";
    actions.PrintTestPage();
    const Bytes sent = OnlySent();
    ASSERT_EQ(sent.size(), 259u);
    // Index 4 is the header's 00; checking it shows that sending goes on past a NUL instead of
    // stopping there.
    EXPECT_EQ(sent[4], '\0');
    EXPECT_EQ(ToHex(sent), ToHex(TestPrint()));
    EXPECT_EQ(actions.commandBuffer, sent);
    // A second call must send exactly the same bytes, so nothing carries over from the first
    // print.
    actions.PrintTestPage();
    EXPECT_EQ(sender.sent.at(1), sent) << "two test prints differ";
}

struct DrawerCase {
    std::string port;
    std::string bytes;
};

// Google Test calls this to show a case in failure output.
void PrintTo(const DrawerCase& c, std::ostream* out) {
    *out << '[' << c.port << "] -> " << c.bytes;
}

class DrawerTest : public CommandSetTest, public testing::WithParamInterface<DrawerCase> {};

TEST_P(DrawerTest, PulseDependsOnPort) {
    inputs.port = GetParam().port;
    actions.PulseDrawer();
    EXPECT_EQ(ToHex(OnlySent()), GetParam().bytes);
}

// Only the exact text "LPT1" gives 01 as the third byte; lower-case "lpt1" and an empty port get
// 00 like every COM port, so the match is case-sensitive.
INSTANTIATE_TEST_SUITE_P(Ports, DrawerTest,
                         testing::Values(DrawerCase{"LPT1", "1B 70 01 32 32 0D"},
                                         DrawerCase{"LPT2", "1B 70 00 32 32 0D"},
                                         DrawerCase{"COM1", "1B 70 00 32 32 0D"},
                                         DrawerCase{"COM2", "1B 70 00 32 32 0D"},
                                         DrawerCase{"COM3", "1B 70 00 32 32 0D"},
                                         DrawerCase{"COM4", "1B 70 00 32 32 0D"},
                                         DrawerCase{"lpt1", "1B 70 00 32 32 0D"},
                                         DrawerCase{"", "1B 70 00 32 32 0D"}),
                         [](const auto& info) { return NameFor(info.param.port); });

// The command buffer ends up with the bytes of the last action, PrintH, not those of the cut.
TEST_F(CommandSetTest, CutAndPrintH) {
    inputs.port = "LPT1";
    actions.CutPaper();
    actions.PrintH();
    ASSERT_EQ(sender.sent.size(), 2u);
    EXPECT_EQ(ToHex(sender.sent[0]), "1D 56 42 18");
    EXPECT_EQ(ToHex(sender.sent[1]), "02 03 80 1B 64 06");
    EXPECT_EQ(ToHex(actions.commandBuffer), "02 03 80 1B 64 06");
}

struct SetTCase {
    std::string tValue;
    bool additionalCommand;
    std::string bytes;
};

void PrintTo(const SetTCase& c, std::ostream* out) {
    *out << '[' << c.tValue << (c.additionalCommand ? "] additional -> " : "] -> ") << c.bytes;
}

class SetTTest : public CommandSetTest, public testing::WithParamInterface<SetTCase> {};

TEST_P(SetTTest, TByteFromHex) {
    inputs.port = "COM2";
    inputs.tValue = GetParam().tValue;
    inputs.additionalCommand = GetParam().additionalCommand;
    actions.SetT();
    EXPECT_EQ(ToHex(OnlySent()), GetParam().bytes);
    EXPECT_EQ(ToHex(actions.commandBuffer), GetParam().bytes);
}

// The T text is read as hex and only its low byte goes into the fourth byte: "123" gives 23 and
// "FFFFFFFF" gives FF; the additional command flag turns the ninth byte from 00 to FF.
INSTANTIATE_TEST_SUITE_P(
    Values, SetTTest,
    testing::Values(SetTCase{"5", false, "02 04 80 05 1F 1B 1F F9 00 0A 0A"},
                    SetTCase{"5", true, "02 04 80 05 1F 1B 1F F9 FF 0A 0A"},
                    SetTCase{"0F", false, "02 04 80 0F 1F 1B 1F F9 00 0A 0A"},
                    SetTCase{"f", false, "02 04 80 0F 1F 1B 1F F9 00 0A 0A"},
                    SetTCase{"1f", true, "02 04 80 1F 1F 1B 1F F9 FF 0A 0A"},
                    SetTCase{"123", false, "02 04 80 23 1F 1B 1F F9 00 0A 0A"},
                    SetTCase{"FFFFFFFF", false, "02 04 80 FF 1F 1B 1F F9 00 0A 0A"},
                    SetTCase{"000000001F", false, "02 04 80 1F 1F 1B 1F F9 00 0A 0A"}),
    [](const auto& info) {
        // The suffix keeps the two "5" cases from getting the same test name.
        return NameFor(info.param.tValue) + (info.param.additionalCommand ? "_Additional" : "");
    });

struct SetSmallTCase {
    std::string defaultTValue;
    std::string bytes;
};

void PrintTo(const SetSmallTCase& c, std::ostream* out) {
    *out << '[' << c.defaultTValue << "] -> " << c.bytes;
}

class SetSmallTTest : public CommandSetTest, public testing::WithParamInterface<SetSmallTCase> {};

// Set t writes its bytes to defaultTBuffer rather than commandBuffer.
TEST_P(SetSmallTTest, TByteInTwosComplement) {
    inputs.port = "COM3";
    inputs.defaultTValue = GetParam().defaultTValue;
    actions.SetDefaultT();
    EXPECT_EQ(ToHex(OnlySent()), GetParam().bytes);
    EXPECT_EQ(ToHex(actions.defaultTBuffer), GetParam().bytes);
}

// The t text is taken as typed, as decimal or with a hex prefix, and its low byte is sent: 256
// wraps to 00, -1 gives FF and -128 gives 80.
INSTANTIATE_TEST_SUITE_P(Values, SetSmallTTest,
                         testing::Values(SetSmallTCase{"0", "1F 1B 1F FF 00 0A 0A"},
                                         SetSmallTCase{"255", "1F 1B 1F FF FF 0A 0A"},
                                         SetSmallTCase{"256", "1F 1B 1F FF 00 0A 0A"},
                                         SetSmallTCase{"-1", "1F 1B 1F FF FF 0A 0A"},
                                         SetSmallTCase{"-128", "1F 1B 1F FF 80 0A 0A"},
                                         SetSmallTCase{" 7", "1F 1B 1F FF 07 0A 0A"},
                                         SetSmallTCase{"+7", "1F 1B 1F FF 07 0A 0A"},
                                         SetSmallTCase{"$41", "1F 1B 1F FF 41 0A 0A"},
                                         SetSmallTCase{"x41", "1F 1B 1F FF 41 0A 0A"},
                                         SetSmallTCase{"0x41", "1F 1B 1F FF 41 0A 0A"}),
                         [](const auto& info) { return NameFor(info.param.defaultTValue); });

// field picks which input box gets the typed text: "T" the T value, anything else the default t
// value.
struct InvalidValueCase {
    std::function<void(CommandSet&)> action;
    std::string field; // "T" or "t"
    std::string typed;
    std::string message;
};

void PrintTo(const InvalidValueCase& c, std::ostream* out) {
    *out << c.field << " [" << c.typed << ']';
}

class InvalidValueTest : public CommandSetTest,
                         public testing::WithParamInterface<InvalidValueCase> {};

// A failed conversion sends nothing and leaves the buffer's earlier content.
TEST_P(InvalidValueTest, FailsWithQuotedTextAndKeepsBuffer) {
    const auto& param = GetParam();
    inputs.port = "COM1";
    actions.commandBuffer = Hex("AA BB");
    actions.defaultTBuffer = Hex("CC DD");
    (param.field == "T" ? inputs.tValue : inputs.defaultTValue) = param.typed;
    try {
        param.action(actions);
        // FAIL returns from the test body, so the checks below run only after the expected throw.
        FAIL() << "no failure for [" << param.typed << "]";
    } catch (const ConversionError& error) {
        EXPECT_EQ(error.Message(), param.message);
    }
    EXPECT_TRUE(sender.sent.empty());
    EXPECT_EQ(ToHex(actions.commandBuffer), "AA BB");
    EXPECT_EQ(ToHex(actions.defaultTBuffer), "CC DD");
}

// These are plain functions so that each case can hold its action in a std::function.
void SetT(CommandSet& a) {
    a.SetT();
}
void SetSmallT(CommandSet& a) {
    a.SetDefaultT();
}

// The messages show that Set T quotes the text with "$" in front, so " 5" becomes "$ 5" and "0x5"
// becomes "$0x5", while Set t quotes the text unchanged; "100000000" fails as more than 32 bits of
// hex.
INSTANTIATE_TEST_SUITE_P(
    Values, InvalidValueTest,
    testing::Values(InvalidValueCase{SetT, "T", " 5", "'$ 5' is not a valid integer value"},
                    InvalidValueCase{SetT, "T", "-5", "'$-5' is not a valid integer value"},
                    InvalidValueCase{SetT, "T", "5 ", "'$5 ' is not a valid integer value"},
                    InvalidValueCase{SetT, "T", "G", "'$G' is not a valid integer value"},
                    InvalidValueCase{SetT, "T", "100000000",
                                     "'$100000000' is not a valid integer value"},
                    InvalidValueCase{SetT, "T", "", "'$' is not a valid integer value"},
                    InvalidValueCase{SetT, "T", "0x5", "'$0x5' is not a valid integer value"},
                    InvalidValueCase{SetSmallT, "t", "7 ", "'7 ' is not a valid integer value"},
                    InvalidValueCase{SetSmallT, "t", "-$41", "'-$41' is not a valid integer value"},
                    InvalidValueCase{SetSmallT, "t", "", "'' is not a valid integer value"}),
    [](const auto& info) {
        return (info.param.field == "T" ? "SetT_" : "SetSmallT_") + NameFor(info.param.typed);
    });

// With an empty port box the actions differ in whether they build or convert first.
TEST_F(CommandSetTest, EmptyPortBoxOrderOfSteps) {
    inputs.port = "";
    inputs.tValue = "G";
    // With an empty port, Set T still converts first, so the bad "G" throws before any notice is
    // shown.
    EXPECT_THROW(actions.SetT(), ConversionError) << "Set T must convert before the notice";
    EXPECT_TRUE(notice.shown.empty());

    inputs.defaultTValue = "not a number";
    // Set t shows the notice first and returns without reading the t value, which is why its
    // unparsable text raises no error.
    actions.SetDefaultT();
    EXPECT_EQ(inputs.defaultTValueReads, 0)
        << "Set t must not read the t value with an empty port text";
    ASSERT_EQ(notice.shown.size(), 1u);
    EXPECT_EQ(notice.shown[0], "NOTICE:Please select the correct communication port!");

    // The test print checks the port before building anything, so the command buffer stays empty
    // and the notice count goes to 2.
    actions.PrintTestPage();
    EXPECT_EQ(notice.shown.size(), 2u);
    EXPECT_TRUE(actions.commandBuffer.empty()) << "test print must not build before the notice";

    // PrintH builds its bytes without checking the port itself; the count stays at 2 because any
    // notice for it would come from sending.
    actions.PrintH(); // the notice of this one comes from the sender
    EXPECT_EQ(ToHex(actions.commandBuffer), "02 03 80 1B 64 06");
    EXPECT_EQ(notice.shown.size(), 2u);
    // This is still empty because Set t stopped at the notice.
    EXPECT_TRUE(actions.defaultTBuffer.empty());
}

} // namespace
