// SPDX-License-Identifier: MIT
// The printer model on its own: every answer in every state, byte for byte, Automatic Status
// Back on each change, the cutter's error and its recovery, and the modes the commands set.
#include "tests/support/fake_operator.h"
#include "tools/virtual_printer/escpos/decoder.h"
#include "tools/virtual_printer/model/controls.h"
#include "tools/virtual_printer/model/printer_model.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Applies every command of `stream` (hex); returns the bytes answered.
Bytes Feed(PrinterModel& model, const std::string& stream) {
    // Answers are gathered after each event rather than once at the end, so their order follows
    // the commands that caused them; a command with no answer adds nothing.
    Bytes answered;
    for (const Event& event : DecodeStream(Hex(stream))) {
        model.Apply(event);
        for (const Answer& answer : model.TakeAnswers()) {
            answered += answer.bytes;
        }
    }
    return answered;
}

// One printer state to put the model in, with the twelve answer bytes expected from it; the name
// also becomes the test's suffix, so each must be unique and a valid identifier.
struct StateCase {
    std::string name;
    std::function<void(PrinterModel&)> make;
    // The answers to DLE EOT 1, 2, 3, 4, GS r 1, GS r 49, GS r 2, GS r 50, then GS a 255.
    std::string answers;
    friend void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }
};

// A jam alone changes no answer (see CutterJammedNoCutYet); only a cut tried while jammed sets the
// autocutter error. Feed's answers are dropped here.
void CutWhileJammed(PrinterModel& m) {
    m.JamCutter();
    Feed(m, "1D 56 00");
}

class AnswerTest : public testing::TestWithParam<StateCase> {};

TEST_P(AnswerTest, EveryQueryInThisState) {
    PrinterModel model(Identity{});
    GetParam().make(model);
    // Drops any answers the setup produced, so the bytes compared below are only those to the
    // queries.
    model.TakeAnswers();
    const Bytes answered = Feed(model, "10 04 01 10 04 02 10 04 03 10 04 04 1D 72 01 1D 72 31 "
                                       "1D 72 02 1D 72 32 1D 61 FF");
    EXPECT_EQ(ToHex(answered), GetParam().answers);
    // Four DLE EOT bytes, four GS r bytes and the four-byte block from GS a 255 make twelve;
    // asserting this first keeps the indexing below in range.
    ASSERT_EQ(answered.size(), 12u);
    // The fixed bits hold in every state: for PaperOut 0x7E & 0x93 = 0x12, and for CutterError
    // 0x3A & 0x93 = 0x12.
    for (size_t i = 0; i < 4; ++i) { // DLE EOT: 0xx1xx10
        EXPECT_EQ(answered[i] & 0x93, 0x12) << i;
    }
    for (size_t i = 4; i < 8; ++i) { // GS r: 0xx0xxxx
        EXPECT_EQ(answered[i] & 0x90, 0) << i;
    }
    // Only the block's first byte has its fixed bits checked; for Everything, 0x3C & 0x93 = 0x10.
    EXPECT_EQ(answered[8] & 0x93, 0x10); // the status block: 0xx1xx00 first
}

INSTANTIATE_TEST_SUITE_P(
    States, AnswerTest,
    testing::Values(StateCase{"Ready", [](PrinterModel&) {}, "12 12 12 12 00 00 00 00 10 00 00 00"},
                    StateCase{"PaperLow", [](PrinterModel& m) { m.SetPaper(PaperLevel::Low); },
                              "12 12 12 1E 03 03 00 00 10 00 03 00"},
                    StateCase{"PaperOut", [](PrinterModel& m) { m.SetPaper(PaperLevel::Out); },
                              "1A 32 12 7E 0F 0F 00 00 18 00 0F 00"},
                    StateCase{"CoverOpen", [](PrinterModel& m) { m.SetCover(true); },
                              "1A 16 12 12 00 00 00 00 38 00 00 00"},
                    StateCase{"DrawerOpen", [](PrinterModel& m) { m.SetDrawer(true); },
                              "16 12 12 12 00 00 01 01 14 00 00 00"},
                    StateCase{"CutterJammedNoCutYet", [](PrinterModel& m) { m.JamCutter(); },
                              "12 12 12 12 00 00 00 00 10 00 00 00"},
                    StateCase{"CutterError", CutWhileJammed, "3A 52 1A 12 00 00 00 00 18 09 00 00"},
                    StateCase{"Everything",
                              [](PrinterModel& m) {
                                  m.SetPaper(PaperLevel::Out);
                                  m.SetCover(true);
                                  m.SetDrawer(true);
                                  CutWhileJammed(m);
                              },
                              "3E 76 1A 7E 0F 0F 01 01 3C 09 0F 00"},
                    StateCase{"RecoveredByDleEnq",
                              [](PrinterModel& m) {
                                  CutWhileJammed(m);
                                  // DLE ENQ 1 clears the autocutter error, so every answer returns
                                  // to Ready's even though the cutter stays jammed (see
                                  // StillJammedAfterDleEnq).
                                  Feed(m, "10 05 01");
                              },
                              "12 12 12 12 00 00 00 00 10 00 00 00"},
                    StateCase{"DrawerPulsed", [](PrinterModel& m) { Feed(m, "1B 70 00 19 FA"); },
                              "16 12 12 12 00 00 01 01 14 00 00 00"},
                    StateCase{"DrawerPulsedInRealTime",
                              [](PrinterModel& m) { Feed(m, "10 14 01 00 01"); },
                              "16 12 12 12 00 00 01 01 14 00 00 00"}),
    [](const auto& info) { return info.param.name; });

struct IdentityCase {
    std::string name;
    std::string query;
    std::string answer; // hex; empty for none
    friend void PrintTo(const IdentityCase& c, std::ostream* os) { *os << c.name; }
};

class IdentityTest : public testing::TestWithParam<IdentityCase> {};

TEST_P(IdentityTest, AnswersFromTheIdentity) {
    // Firmware and serial get values of the test's own, so the Firmware and Serial cases show the
    // answer is built from the Identity passed in.
    Identity who;
    who.firmware = "1.01";
    who.serial = "SN-42";
    PrinterModel model(who);
    EXPECT_EQ(ToHex(Feed(model, GetParam().query)), GetParam().answer);
}

// "_printer-test\0" and the others, as 5F, ASCII, 00.
INSTANTIATE_TEST_SUITE_P(
    Queries, IdentityTest,
    testing::Values(
        IdentityCase{"ModelId", "1D 49 01", "20"}, IdentityCase{"ModelIdAscii", "1D 49 31", "20"},
        IdentityCase{"TypeId", "1D 49 02", "02"}, IdentityCase{"TypeIdAscii", "1D 49 32", "02"},
        IdentityCase{"VersionId", "1D 49 03", "01"},
        IdentityCase{"VersionIdAscii", "1D 49 33", "01"},
        IdentityCase{"Firmware", "1D 49 41", "5F 31 2E 30 31 00"},
        IdentityCase{"MakerB", "1D 49 42", "5F 70 72 69 6E 74 65 72 2D 74 65 73 74 00"},
        IdentityCase{"ModelC", "1D 49 43", "5F 76 69 72 74 75 61 6C 2D 70 72 69 6E 74 65 72 00"},
        IdentityCase{"Serial", "1D 49 44", "5F 53 4E 2D 34 32 00"},
        IdentityCase{"Fonts", "1D 49 45", "5F 6E 6F 6E 65 00"},
        IdentityCase{"NotAnIdentity", "1D 49 04", ""},
        IdentityCase{"DleEotSeven", "10 04 07 01", ""}, IdentityCase{"DleEotFive", "10 04 05", ""},
        IdentityCase{"GsRFour", "1D 72 04", ""}, IdentityCase{"AsbOff", "1D 61 00", ""}),
    [](const auto& info) { return info.param.name; });

// Unlike Feed, leaves the answers queued, so the caller chooses when to take them and can see
// whether each was automatic.
void ApplyOnly(PrinterModel& model, const std::string& stream) {
    for (const Event& event : DecodeStream(Hex(stream))) {
        model.Apply(event);
    }
}

// One block when it is switched on, then one for each change that shows in the block, none for
// a change that does not, none after GS a 0 or ESC @.
TEST(AutomaticStatusBackTest, ABlockForEachChange) {
    PrinterModel model(Identity{});
    std::vector<std::string> blocks;
    // Each take() right after a step files that step's blocks in order; a missing or extra block
    // shifts every later entry, so the single comparison below checks each step.
    const auto take = [&] {
        for (const Answer& answer : model.TakeAnswers()) {
            blocks.push_back((answer.automatic ? "auto " : "") + ToHex(answer.bytes));
        }
    };
    // The block sent as the answer to GS a itself is not marked automatic, unlike those sent on
    // later changes.
    ApplyOnly(model, "1D 61 0F"), take();
    ApplyOnly(model, "1D 61 0F"), take(); // asked again, sent again
    model.SetDrawer(true), take();
    model.SetDrawer(true), take(); // no change
    model.SetPaper(PaperLevel::Low), take();
    model.SetPaper(PaperLevel::Out), take();
    model.SetCover(true), take();
    model.JamCutter(), take(); // nothing shows until a cut fails
    // The failed cut sets the autocutter error, the jam's first change to the block: 3C 00 0F 00
    // becomes 3C 09 0F 00.
    ApplyOnly(model, "1D 56 00"), take();
    // DLE ENQ 2 clears the error, bringing the block back to 3C 00 0F 00.
    ApplyOnly(model, "10 05 02"), take();
    model.Recover(), take(); // already recovered: no change
    model.SetPaper(PaperLevel::Ok), take();
    model.SetCover(false), take();
    EXPECT_EQ(blocks, (std::vector<std::string>{
                          "10 00 00 00", "10 00 00 00", "auto 14 00 00 00", "auto 14 00 03 00",
                          "auto 1C 00 0F 00", "auto 3C 00 0F 00", "auto 3C 09 0F 00",
                          "auto 3C 00 0F 00", "auto 3C 00 00 00", "auto 14 00 00 00"}));
    // A fresh model for each stop command, so GS a 0 and ESC @ are each shown to switch the blocks
    // off on their own.
    for (const char* stop : {"1D 61 00", "1B 40"}) {
        PrinterModel quiet(Identity{});
        ApplyOnly(quiet, std::string("1D 61 FF ") + stop);
        // Discards the block sent on enabling with GS a 255, so only a block caused by the drawer
        // change could make the list non-empty.
        quiet.TakeAnswers();
        quiet.SetDrawer(true);
        EXPECT_TRUE(quiet.TakeAnswers().empty()) << stop;
    }
}

struct CutterCase {
    std::string name;
    std::string stream;  // applied to a printer whose cutter is jammed
    bool error;          // the autocutter error is set afterwards
    bool lastCarriedOut; // the last command was carried out
    bool lastClears;     // it asks for the buffers to be cleared
    friend void PrintTo(const CutterCase& c, std::ostream* os) { *os << c.name; }
};

class CutterTest : public testing::TestWithParam<CutterCase> {};

TEST_P(CutterTest, ACutWhileJammedFailsUntilRecovered) {
    PrinterModel model(Identity{});
    model.JamCutter();
    // Keeps only the Effect of the stream's last command; each case's stream ends with the command
    // whose effect is checked.
    PrinterModel::Effect last;
    for (const Event& event : DecodeStream(Hex(GetParam().stream))) {
        last = model.Apply(event);
    }
    EXPECT_EQ(model.State().cutterError, GetParam().error);
    EXPECT_EQ(model.TakesPrintData(), !GetParam().error);
    EXPECT_EQ(last.carryOut, GetParam().lastCarriedOut);
    EXPECT_EQ(last.clearBuffers, GetParam().lastClears);
}

// In StillJammedAfterDleEnq, DLE ENQ 1 clears the error but not the jam, so the next cut fails
// again; DleEnq0DoesNot is carried out yet leaves the error standing.
INSTANTIATE_TEST_SUITE_P(
    Streams, CutterTest,
    testing::Values(CutterCase{"FullCut", "1D 56 00", true, false, false},
                    CutterCase{"PartialCutWithFeed", "1D 56 42 10", true, false, false},
                    CutterCase{"LegacyCut", "1B 69", true, false, false},
                    CutterCase{"NoCutNoError", "41 0A", false, true, false},
                    CutterCase{"DleEnq1Recovers", "1D 56 00 10 05 01", false, true, false},
                    CutterCase{"DleEnq2RecoversAndClears", "1D 56 00 10 05 02", false, true, true},
                    CutterCase{"DleEnq0DoesNot", "1D 56 00 10 05 00", true, true, false},
                    CutterCase{"StillJammedAfterDleEnq", "1D 56 00 10 05 01 1D 56 01", true, false,
                               false},
                    CutterCase{"ClearBuffers", "10 14 08 01 03 14 01 06 02 08", false, true, true}),
    [](const auto& info) { return info.param.name; });

TEST(CutterTest, RecoverClearsTheJamToo) {
    PrinterModel model(Identity{});
    CutWhileJammed(model);
    // Unlike DLE ENQ 1, Recover also clears the jam itself, so the state matches a fresh Physical
    // and the next cut is carried out.
    model.Recover();
    EXPECT_EQ(model.State(), Physical{});
    // at(0) throws if the stream decodes to no event, failing the test rather than reading past
    // the end.
    EXPECT_TRUE(model.Apply(DecodeStream(Hex("1D 56 00")).at(0)).carryOut);
}

struct ModeCase {
    std::string name;
    std::string stream;
    std::function<void(Modes&)> expect; // changes the defaults into what is expected
    friend void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }
};

class ModesTest : public testing::TestWithParam<ModeCase> {};

TEST_P(ModesTest, CommandsSetTheModesAndEscAtResetsThem) {
    PrinterModel model(Identity{});
    // Defaults are read from a fresh model rather than written out, so each case states only the
    // fields its commands change.
    const Modes defaults = model.CurrentModes();
    Feed(model, GetParam().stream);
    Modes expected = defaults;
    GetParam().expect(expected);
    EXPECT_EQ(model.CurrentModes(), expected);
    // ESC @ after each stream checks that every mode the stream set goes back to its default.
    Feed(model, "1B 40");
    EXPECT_EQ(model.CurrentModes(), defaults);
}

// In AnImageChangesNothing, GS v 0 with width 1 and height 1 takes one data byte, so the trailing
// 1B is image data, not an ESC command; DefaultLineSpacing and BackToStandardMode undo what they
// set.
INSTANTIATE_TEST_SUITE_P(
    Commands, ModesTest,
    testing::Values(
        ModeCase{"PrintMode", "1B 21 B9",
                 [](Modes& m) {
                     // ESC ! 0xB9 = 1011 1001 sets bits 0, 3, 4, 5 and 7: font 1, emphasis, double
                     // height, double width and underline.
                     m.font = 1, m.emphasis = true, m.heightTimes = 2, m.widthTimes = 2;
                     m.underline = 1;
                 }},
        ModeCase{"StyleCommands", "1B 45 01 1B 47 01 1B 2D 32 1D 42 01 1B 7B 01 1B 56 01 1B 4D 31",
                 [](Modes& m) {
                     m.emphasis = m.doubleStrike = m.reverse = m.upsideDown = m.rotated = true;
                     m.underline = 2, m.font = 1;
                 }},
        ModeCase{"CharacterSize", "1D 21 12 1B 20 05 1B 72 01",
                 [](Modes& m) {
                     // GS ! 0x12: upper nibble 1 gives width ×2, lower nibble 2 gives height ×3.
                     m.widthTimes = 2, m.heightTimes = 3, m.rightSpacing = 5, m.colour = 1;
                 }},
        ModeCase{"Layout", "1B 61 31 1B 33 50 1D 4C 20 00 1D 57 00 02 1D 50 B4 00 1B 55 01",
                 [](Modes& m) {
                     // Two-byte values are low byte first: GS W 00 02 gives 0x0200 = 512, GS L 20
                     // 00 gives 32 and GS P B4 00 gives 180.
                     m.justify = 1, m.lineSpacing = 80, m.leftMargin = 32, m.printWidth = 512;
                     m.motionX = 180, m.unidirectional = true;
                 }},
        ModeCase{"DefaultLineSpacing", "1B 33 50 1B 32", [](Modes&) {}},
        ModeCase{"TabStops", "1B 44 04 0A 00",
                 [](Modes& m) {
                     // ESC D reads stops up to the terminating 00, so 04 0A gives stops 4 and 10.
                     m.tabStops = {4, 10};
                 }},
        ModeCase{"Characters", "1B 74 13 1B 52 02 1B 25 01",
                 [](Modes& m) { m.codePage = 19, m.international = 2, m.userCharacters = true; }},
        ModeCase{"Barcodes", "1D 68 50 1D 77 02 1D 48 32 1D 66 01",
                 [](Modes& m) {
                     m.barcodeHeight = 80, m.barcodeWidth = 2, m.barcodeText = 2;
                     m.barcodeFont = 1;
                 }},
        ModeCase{"PageMode", "1B 4C 1B 54 01 1B 57 0A 00 14 00 00 02 F4 01",
                 [](Modes& m) {
                     // ESC W's four low-byte-first pairs: 0A 00 is 10, 14 00 is 20, 00 02 is 512,
                     // F4 01 is 500.
                     m.pageMode = true, m.pageDirection = 1, m.pageX = 10, m.pageY = 20;
                     m.pageWidth = 512, m.pageHeight = 500;
                 }},
        ModeCase{"BackToStandardMode", "1B 4C 1B 53", [](Modes&) {}},
        ModeCase{"AnImageChangesNothing", "1D 76 30 00 01 00 01 00 1B", [](Modes&) {}}),
    [](const auto& info) { return info.param.name; });

struct ControlCase {
    std::string line;
    std::optional<Control> control;
};

TEST(ControlsTest, ExactlyTheWordsNamed) {
    // Leading spaces and a trailing carriage return are accepted, but a doubled space, a capital,
    // a bare word, an empty line or a longer word are not.
    const ControlCase cases[] = {
        {"paper out", Control::PaperOut},
        {"  paper low\r", Control::PaperLow},
        {"paper ok", Control::PaperOk},
        {"cover open", Control::CoverOpen},
        {"cover closed", Control::CoverClosed},
        {"drawer open", Control::DrawerOpen},
        {"drawer closed", Control::DrawerClosed},
        {"cutter jam", Control::CutterJam},
        {"recover", Control::Recover},
        {"status", Control::Status},
        {"paper  out", std::nullopt},
        {"Paper out", std::nullopt},
        {"paper", std::nullopt},
        {"", std::nullopt},
        {"paper outside", std::nullopt},
    };
    for (const ControlCase& c : cases) {
        EXPECT_EQ(ParseControl(c.line), c.control) << "'" << c.line << "'";
    }
    // The list is compared as one string, so its order and separators are fixed too.
    EXPECT_EQ(ControlList(), "paper out, paper low, paper ok, cover open, cover closed, drawer "
                             "open, drawer closed, cutter jam, recover, status");
}

} // namespace
