// SPDX-License-Identifier: MIT
// The decoder's command table: every family's commands are taken whole, with their parameter
// and data bytes, however the stream is cut into reads.
#include "tests/support/fake_operator.h"
#include "tools/virtual_printer/escpos/decoder.h"
#include "tools/virtual_printer/escpos/trace_format.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A pL pH block: `prefix` (hex), then the length of `body` (hex), then `body`.
Bytes PlPh(const std::string& prefix, const std::string& body) {
    // Hex() turns the space-separated hex body into bytes first, so the count is of bytes, not of
    // characters in the string. For "30 32" that gives two bytes, and the result is the prefix,
    // then 02 00, then 30 32.
    const Bytes data = Hex(body);
    // The length goes low byte first, then high byte: the low byte is size & 0xFF and the high
    // byte is size >> 8. A 12-byte body thus gives 0C 00.
    return Hex(prefix) + static_cast<char>(data.size() & 0xFF) +
           static_cast<char>(data.size() >> 8) + data;
}

// GS 8 L: the same with a four-byte count.
Bytes GraphicsEight(const std::string& body) {
    // The body is parsed once, and its byte count fills the four count bytes below.
    const Bytes data = Hex(body);
    // Four count bytes, all zero to start; each one is then set from the body's size.
    Bytes count(4, '\0');
    // Byte i of the count holds bits 8*i to 8*i+7 of the size, so the count is little-endian.
    // Example: the 11-byte body of EightStoreRaster gives 0B 00 00 00, and the two-byte "30 02"
    // gives 02 00 00 00.
    for (size_t i = 0; i < 4; ++i) {
        // The shift binds tighter than the mask, so this reads as (size >> 8*i) & 0xFF.
        count[i] = static_cast<char>(data.size() >> (8 * i) & 0xFF);
    }
    // The prefix 1D 38 4C is GS 8 L, followed by the four-byte count and then the body.
    return Hex("1D 38 4C") + count + data;
}

// Concatenates `times` copies of the parsed hex; zero times gives an empty string. Repeated("0A
// 1B", 36) gives 72 bytes, each pair of them a line feed and an ESC that the decoder must treat as
// data.
Bytes Repeated(const std::string& hex, size_t times) {
    Bytes bytes;
    for (size_t i = 0; i < times; ++i) {
        bytes += Hex(hex);
    }
    return bytes;
}

// One table row: the bytes of a single command and the Kind its event must carry.
struct LengthCase {
    // The name is used as the gtest parameter name, and PrintTo shows it instead of the raw bytes
    // in failure output.
    std::string name;
    // The command exactly as sent. It must decode to one event whose bytes equal it.
    Bytes command;
    // The Kind the decoder must give the command's event.
    Kind kind;
    friend void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }
};

// One command of each form, with parameters and data that would be text or commands of their
// own if the decoder did not know how long the command is (0x0A, 0x0D, 0x1B, letters).
std::vector<LengthCase> Cases() {
    // The list is returned by value and copied by testing::ValuesIn. Each name must be unique and
    // made of letters, digits or underscores only, because the naming lambda below passes it to
    // gtest as the test's name.
    return {
        // Text style
        {"PrintMode", Hex("1B 21 38"), Kind::PrintMode},
        {"Emphasis", Hex("1B 45 01"), Kind::Emphasis},
        {"DoubleStrike", Hex("1B 47 01"), Kind::DoubleStrike},
        {"Underline", Hex("1B 2D 02"), Kind::Underline},
        {"Reverse", Hex("1D 42 01"), Kind::Reverse},
        {"UpsideDown", Hex("1B 7B 01"), Kind::UpsideDown},
        {"Rotate90", Hex("1B 56 31"), Kind::Rotate90},
        {"Font", Hex("1B 4D 31"), Kind::Font},
        {"CharacterSize", Hex("1D 21 11"), Kind::CharacterSize},
        {"RightSpacing", Hex("1B 20 0A"), Kind::RightSpacing},
        {"PrintColour", Hex("1B 72 01"), Kind::PrintColour},
        {"Smoothing", Hex("1D 62 01"), Kind::Smoothing},
        // Layout
        {"Justify", Hex("1B 61 01"), Kind::Justify},
        {"DefaultLineSpacing", Hex("1B 32"), Kind::DefaultLineSpacing},
        {"LineSpacing", Hex("1B 33 0A"), Kind::LineSpacing},
        {"LeftMargin", Hex("1D 4C 0D 00"), Kind::LeftMargin},
        {"PrintAreaWidth", Hex("1D 57 40 02"), Kind::PrintAreaWidth},
        {"AbsolutePosition", Hex("1B 24 1B 00"), Kind::AbsolutePosition},
        {"RelativePosition", Hex("1B 5C F6 FF"), Kind::RelativePosition},
        {"TabStops", Hex("1B 44 08 10 1B 0A 00"), Kind::TabStops},
        {"NoTabStops", Hex("1B 44 00"), Kind::TabStops},
        {"FeedDots", Hex("1B 4A 1B"), Kind::FeedDots},
        {"ReverseFeedDots", Hex("1B 4B 10"), Kind::ReverseFeedDots},
        {"FeedLines", Hex("1B 64 0A"), Kind::FeedLines},
        {"ReverseFeedLines", Hex("1B 65 02"), Kind::ReverseFeedLines},
        {"MotionUnits", Hex("1D 50 B4 B4"), Kind::MotionUnits},
        {"LineStart", Hex("1D 54 01"), Kind::LineStart},
        {"Unidirectional", Hex("1B 55 01"), Kind::Unidirectional},
        {"ReturnHome", Hex("1B 3C"), Kind::ReturnHome},
        {"HorizontalTab", Hex("09"), Kind::HorizontalTab},
        // Characters
        {"CodePage", Hex("1B 74 13"), Kind::CodePage},
        {"International", Hex("1B 52 02"), Kind::International},
        {"UserCharacters", Hex("1B 25 01"), Kind::UserCharacters},
        {"CancelUserCharacter", Hex("1B 3F 41"), Kind::CancelUserCharacter},
        {"KanjiMode", Hex("1C 21 0A"), Kind::KanjiMode},
        {"KanjiOn", Hex("1C 26"), Kind::KanjiOn},
        {"KanjiUnderline", Hex("1C 2D 01"), Kind::KanjiUnderline},
        {"KanjiOff", Hex("1C 2E"), Kind::KanjiOff},
        {"CancelUserKanji", Hex("1C 3F 41 42"), Kind::CancelUserKanji},
        {"KanjiCodeSystem", Hex("1C 43 01"), Kind::KanjiCodeSystem},
        {"KanjiSpacing", Hex("1C 53 01 02"), Kind::KanjiSpacing},
        {"KanjiQuadruple", Hex("1C 57 01"), Kind::KanjiQuadruple},
        // y = 3 bytes a column; characters A and B, 2 and 1 columns wide
        {"DefineUserCharacters", Hex("1B 26 03 41 42 02 0A 0D 1B 40 1D 56 01 0A 0D 1B"),
         Kind::DefineUserCharacters},
        {"DefineNoUserCharacters", Hex("1B 26 03 42 41"), Kind::DefineUserCharacters},
        {"DefineUserKanji", Hex("1C 32 EC 40") + Repeated("0A 1B", 36), Kind::DefineUserKanji},
        // The printer
        {"Initialise", Hex("1B 40"), Kind::Initialise},
        {"CutA", Hex("1D 56 00"), Kind::Cut},
        {"CutB", Hex("1D 56 42 0A"), Kind::Cut},
        {"CutC", Hex("1D 56 61 05"), Kind::Cut},
        {"CutD", Hex("1D 56 68 1B"), Kind::Cut},
        {"LegacyCutI", Hex("1B 69"), Kind::LegacyCut},
        {"LegacyCutM", Hex("1B 6D"), Kind::LegacyCut},
        {"DrawerPulse", Hex("1B 70 00 0A 0D"), Kind::DrawerPulse},
        {"SelectPeripheral", Hex("1B 3D 01"), Kind::SelectPeripheral},
        {"PaperSettings", Hex("1B 63 30 02"), Kind::PaperSettings},
        {"PaperOutSensors", Hex("1B 63 33 00"), Kind::PaperOutSensors},
        {"PaperStopSensors", Hex("1B 63 34 01"), Kind::PaperStopSensors},
        {"PanelButtons", Hex("1B 63 35 00"), Kind::PanelButtons},
        {"HeadControl", Hex("1D 45 00"), Kind::HeadControl},
        {"OnlineRecoveryWait", Hex("1D 7A 30 0A 0D"), Kind::OnlineRecoveryWait},
        {"Macro", Hex("1D 3A"), Kind::Macro},
        {"RunMacro", Hex("1D 5E 01 0A 00"), Kind::RunMacro},
        {"PrintCounter", Hex("1D 63"), Kind::PrintCounter},
        {"MaintenanceCounter", Hex("1D 67 32 00 14 00"), Kind::MaintenanceCounter},
        {"CounterPrintMode", Hex("1D 43 30 05 00"), Kind::Counter},
        {"CounterModeA", Hex("1D 43 31 01 00 0A 00 01 1B"), Kind::Counter},
        {"CounterValue", Hex("1D 43 02 0A 00"), Kind::Counter},
        {"CounterModeB", Hex("1D 43 3B") + "1;99;1;1;0;", Kind::Counter},
        {"NvUserMemoryWrite", Hex("1C 67 31 00 00 00 00 00 03 00 0A 0D 1B"),
         Kind::NvUserMemoryWrite},
        {"NvUserMemoryRead", Hex("1C 67 32 00 0A 00 00 00 1B 00"), Kind::NvUserMemoryRead},
        // Status and identity
        {"RealTimeStatus", Hex("10 04 04"), Kind::RealTimeStatus},
        {"RealTimeStatusInk", Hex("10 04 07 01"), Kind::RealTimeStatus},
        {"RealTimeRequest", Hex("10 05 02"), Kind::RealTimeRequest},
        {"RealTimePulse", Hex("10 14 01 00 01"), Kind::RealTimePulse},
        {"RealTimePowerOff", Hex("10 14 02 01 08"), Kind::RealTimePowerOff},
        {"RealTimeBuzzer", Hex("10 14 03 01 01 0A 01"), Kind::RealTimeBuzzer},
        {"RealTimeSend", Hex("10 14 07 01"), Kind::RealTimeSend},
        {"RealTimeClear", Hex("10 14 08 01 03 14 01 06 02 08"), Kind::RealTimeClear},
        {"TransmitStatus", Hex("1D 72 01"), Kind::TransmitStatus},
        {"PrinterId", Hex("1D 49 43"), Kind::PrinterId},
        {"AutoStatusBack", Hex("1D 61 FF"), Kind::AutoStatusBack},
        {"InkStatusBack", Hex("1D 6A 00"), Kind::InkStatusBack},
        {"PeripheralStatus", Hex("1B 75 00"), Kind::PeripheralStatus},
        {"PaperSensorStatus", Hex("1B 76"), Kind::PaperSensorStatus},
        // Images
        {"ColumnImage8", Hex("1B 2A 00 03 00 1B 40 0A"), Kind::ColumnImage},
        {"ColumnImage24", Hex("1B 2A 21 02 00 0A 0D 1B 1D 56 00"), Kind::ColumnImage},
        {"RasterImage", Hex("1D 76 30 00 02 00 02 00 1B 40 0D 0A"), Kind::RasterImage},
        {"DefineDownloadImage", Hex("1D 2A 01 01 0A 0D 1B 40 1D 56 41 00"),
         Kind::DefineDownloadImage},
        {"PrintDownloadImage", Hex("1D 2F 00"), Kind::PrintDownloadImage},
        {"PrintNvImage", Hex("1C 70 01 00"), Kind::PrintNvImage},
        // Two NV images: 8 x 8 dots, then 8 x 16
        {"DefineNvImages",
         Hex("1C 71 02 01 00 01 00") + Repeated("0A 1B", 4) + Hex("01 00 02 00") +
             Repeated("0D 1B", 8),
         Kind::DefineNvImages},
        {"VariableImage", Hex("1D 51 30 00 02 00 02 00 1B 40 0D 0A"), Kind::VariableImage},
        // A 20-byte BMP file ("BM", its size, 14 bytes more)
        {"BmpGraphics", Hex("1D 44 30 43 30 41 31 01 31 42 4D 14 00 00 00") + Repeated("0A 1B", 7),
         Kind::BmpGraphicsDefine},
        {"BmpDownloadGraphics", Hex("1D 44 30 53 30 41 31 01 31 42 4D 08 00 00 00 0A 0D"),
         Kind::BmpGraphicsDefine},
        {"GraphicsStoreRaster", PlPh("1D 28 4C", "30 70 30 01 01 31 08 00 02 00 0A 1B"),
         Kind::GraphicsStoreRaster},
        {"GraphicsStoreColumn", PlPh("1D 28 4C", "30 71 30 01 01 31 01 00 08 00 0D"),
         Kind::GraphicsStoreColumn},
        {"GraphicsPrint", PlPh("1D 28 4C", "30 32"), Kind::GraphicsPrint},
        {"GraphicsDensity", PlPh("1D 28 4C", "30 31 32 32"), Kind::GraphicsDensity},
        {"EightStoreRaster", GraphicsEight("30 70 30 01 01 31 08 00 01 00 0A"),
         Kind::GraphicsStoreRaster},
        {"EightPrint", GraphicsEight("30 02"), Kind::GraphicsPrint},
        {"NvGraphicsDefine", PlPh("1D 28 4C", "30 43 30 41 31 01 08 00 01 00 31 1B"),
         Kind::NvGraphicsDefine},
        {"NvGraphicsPrint", PlPh("1D 28 4C", "30 45 41 31 01 01"), Kind::NvGraphicsPrint},
        {"NvGraphicsDelete", PlPh("1D 28 4C", "30 42 41 31"), Kind::NvGraphicsDelete},
        {"DownloadGraphicsDefine", PlPh("1D 28 4C", "30 53 30 41 31 01 08 00 01 00 31 0A"),
         Kind::DownloadGraphicsDefine},
        {"DownloadGraphicsPrint", PlPh("1D 28 4C", "30 55 41 31 01 01"),
         Kind::DownloadGraphicsPrint},
        {"GraphicsQuery", PlPh("1D 28 4C", "30 30"), Kind::GraphicsQuery},
        {"GraphicsOther", PlPh("1D 28 4C", "30 7F 0A"), Kind::GraphicsOther},
        // Barcodes
        {"BarcodeA", Hex("1D 6B 02 34 39 30 31 32 33 34 35 36 37 38 39 34 00"), Kind::Barcode},
        {"BarcodeB", Hex("1D 6B 49 0A 7B 42 52 43 0A 0D 1B 40 00 41"), Kind::Barcode},
        {"BarcodeHeight", Hex("1D 68 0A"), Kind::BarcodeHeight},
        {"BarcodeWidth", Hex("1D 77 02"), Kind::BarcodeWidth},
        {"BarcodeTextPosition", Hex("1D 48 02"), Kind::BarcodeTextPosition},
        {"BarcodeTextFont", Hex("1D 66 00"), Kind::BarcodeTextFont},
        // 2D codes
        {"QrModel", PlPh("1D 28 6B", "31 41 32 00"), Kind::QrModel},
        {"QrModuleSize", PlPh("1D 28 6B", "31 43 06"), Kind::QrModuleSize},
        {"QrErrorLevel", PlPh("1D 28 6B", "31 45 31"), Kind::QrErrorLevel},
        {"QrStore", PlPh("1D 28 6B", "31 50 30 68 74 74 70 0A 1B 40 0D"), Kind::QrStore},
        {"QrPrint", PlPh("1D 28 6B", "31 51 30"), Kind::QrPrint},
        {"QrSize", PlPh("1D 28 6B", "31 52 30"), Kind::QrSize},
        {"Pdf417Setting", PlPh("1D 28 6B", "30 41 03"), Kind::Pdf417Setting},
        {"Pdf417Store", PlPh("1D 28 6B", "30 50 30 41 0A"), Kind::Pdf417Store},
        {"Pdf417Print", PlPh("1D 28 6B", "30 51 30"), Kind::Pdf417Print},
        {"Pdf417Size", PlPh("1D 28 6B", "30 52 30"), Kind::Pdf417Size},
        {"Aztec", PlPh("1D 28 6B", "35 50 30 41 42"), Kind::SymbolOther},
        {"Code2dType", Hex("1D 5A 02"), Kind::Code2dType},
        {"Code2dPrint", Hex("1B 5A 00 4C 06 05 00 41 0A 1B 40 0D"), Kind::Code2dPrint},
        // Page mode
        {"PageMode", Hex("1B 4C"), Kind::PageMode},
        {"StandardMode", Hex("1B 53"), Kind::StandardMode},
        {"PagePrint", Hex("1B 0C"), Kind::PagePrint},
        {"FormFeed", Hex("0C"), Kind::FormFeed},
        {"Cancel", Hex("18"), Kind::Cancel},
        {"PageArea", Hex("1B 57 00 00 0A 00 40 02 1B 01"), Kind::PageArea},
        {"PageDirection", Hex("1B 54 01"), Kind::PageDirection},
        {"PageVertical", Hex("1D 24 1B 00"), Kind::PageVertical},
        {"PageRelativeVertical", Hex("1D 5C 0A 00"), Kind::PageRelativeVertical},
        // pL pH blocks that print nothing here
        {"SelfTest", PlPh("1D 28 41", "00 02"), Kind::SelfTest},
        {"PrintControl", PlPh("1D 28 4B", "31 80"), Kind::PrintControl},
        {"UserSetup", PlPh("1D 28 45", "01 49 4E"), Kind::UserSetup},
        {"RealTimeSwitch", PlPh("1D 28 44", "14 01 00 02 00"), Kind::RealTimeSwitch},
        {"ResponseRequest", PlPh("1D 28 48", "30 30 0A 0D"), Kind::ResponseRequest},
        {"NvUserMemory", PlPh("1D 28 43", "30 0A"), Kind::NvUserMemory},
        {"CustomValues", PlPh("1D 28 4D", "01 0A"), Kind::CustomValues},
        {"CharacterEffects", PlPh("1D 28 4E", "30 0A"), Kind::CharacterEffects},
        {"PageModeControl", PlPh("1D 28 50", "30 0A"), Kind::PageModeControl},
        {"GraphicsControl", PlPh("1D 28 51", "30 0A"), Kind::GraphicsControl},
        {"KanjiFont", PlPh("1C 28 41", "30 0A"), Kind::KanjiFont},
        {"CharacterEncoding", PlPh("1C 28 43", "30 02"), Kind::CharacterEncoding},
        {"ReceiptEnhancement", PlPh("1C 28 45", "3C 02 30 0A"), Kind::ReceiptEnhancement},
        {"LabelPaper", PlPh("1C 28 4C", "42 30"), Kind::LabelPaper},
        {"Beeper", PlPh("1B 28 41", "30 0A 1B 40"), Kind::Beeper},
        {"BatchPrint", PlPh("1B 28 59", "30 01"), Kind::BatchPrint},
        {"UnknownFamily", PlPh("1D 28 7A", "0A 1B 40 0D"), Kind::UnknownFunction},
        // printer-test's vendor sequences
        {"VendorPrintH", Hex("02 03 80"), Kind::VendorPrintH},
        {"VendorSetT", Hex("02 04 80 05 1F 1B 1F F9 FF"), Kind::VendorSetT},
        {"VendorSetSmallT", Hex("1F 1B 1F FF 13"), Kind::VendorSetSmallT},
        // Not known: the function byte (and a selecting byte) go with the mark
        {"UnknownEsc", Hex("1B 78"), Kind::Unknown},
        {"UnknownGs", Hex("1D 01"), Kind::Unknown},
        {"UnknownFs", Hex("1C 7F"), Kind::Unknown},
        {"UnknownDle", Hex("10 41"), Kind::Unknown},
        {"UnknownControl", Hex("07"), Kind::Unknown},
        {"UnknownCutMode", Hex("1D 56 5A"), Kind::Unknown},
        {"UnknownBarcodeSystem", Hex("1D 6B 20"), Kind::Unknown},
        {"UnknownRealTimeFunction", Hex("10 14 09"), Kind::Unknown},
    };
}

// The stream "A", the command, "B", LF: four events, the command whole in the second.
Bytes Around(const Bytes& command) {
    // The "A" puts the command at offset 1. The "B" after it shows whether the decoder read too
    // few bytes (leftovers turn into text before B) or too many (B is swallowed). The LF ends the
    // text line so that "B" comes out as its own Text event.
    return "A" + command + "B\n";
}

// Checks the fixed shape that Around() produces. An ASSERT failure here returns only from this
// helper, so a wrong count stops the indexing below without ending the caller's loop.
void ExpectFourEvents(const std::vector<Event>& events, const LengthCase& c) {
    // Without exactly four events, the indexed checks that follow would read out of range, so the
    // count is asserted rather than expected. The message shows the whole stream in hex.
    ASSERT_EQ(events.size(), 4u) << ToHex(Around(c.command));
    // The leading "A" must come out as its own Text event, not merged into the command.
    EXPECT_EQ(events[0].kind, Kind::Text);
    EXPECT_EQ(events[0].bytes, "A");
    // Checks that the decoder recognised the command's family.
    EXPECT_EQ(events[1].kind, c.kind);
    // The command starts at byte 1, because "A" takes byte 0.
    EXPECT_EQ(events[1].offset, 1u);
    // The event must hold every byte of the command: its parameters, its length bytes and all its
    // data.
    EXPECT_EQ(events[1].bytes, c.command);
    // A well-formed command must carry no flaw mark, even when its data looks like other commands.
    EXPECT_EQ(events[1].flaw, Flaw::None);
    // Whatever follows the command must be text again, which shows the decoder went back to text
    // mode.
    EXPECT_EQ(events[2].kind, Kind::Text);
    // If the event is text but not exactly "B", then some of the command's bytes leaked into the
    // text.
    EXPECT_EQ(events[2].bytes, "B") << "a parameter or data byte became text";
    // The final LF must still be seen as a command, so the decoder's state after the command is
    // the normal one.
    EXPECT_EQ(events[3].kind, Kind::LineFeed);
}

// The fixture has no state; it only carries each LengthCase to the three tests below.
class CommandLengthTest : public testing::TestWithParam<LengthCase> {};

TEST_P(CommandLengthTest, TheCommandIsTakenWhole) {
    // The whole stream goes in one call, the baseline that the split-read test must match.
    ExpectFourEvents(DecodeStream(Around(GetParam().command)), GetParam());
}

// Cut into two reads at every position, or fed a byte at a time: the same events.
TEST_P(CommandLengthTest, ReadsCutAnywhereGiveTheSameEvents) {
    // For DefaultLineSpacing the stream is A, 1B, 32, B, LF: five bytes, so the cuts run from 1 to
    // 4.
    const Bytes stream = Around(GetParam().command);
    // The cuts start at 1 and stop before size, so neither read is ever empty. Every boundary
    // inside the command, in its count bytes and in its data, is tried once.
    for (size_t cut = 1; cut < stream.size(); ++cut) {
        // A new decoder for each cut, so that no bytes held back from an earlier cut carry over.
        EscPosDecoder decoder;
        // The first read returns the events completed so far. A command cut in half stays pending
        // inside the decoder.
        std::vector<Event> events = decoder.Feed(stream.substr(0, cut));
        // This overload appends the second read's events to the same vector, after the first
        // read's events.
        decoder.Feed(stream.substr(cut), events);
        // Finish gives out whatever is still pending at the end, here the trailing text if the
        // decoder held it. Its events are moved onto the end to keep stream order.
        for (Event& event : decoder.Finish()) {
            events.push_back(std::move(event));
        }
        // The cut position is added to every failure message reported below within this iteration.
        SCOPED_TRACE("cut at " + std::to_string(cut));
        // The events must match the one-read result exactly, whatever the cut.
        ExpectFourEvents(events, GetParam());
    }
}

// A command is given out as soon as its last byte is in: a query at the end of a read is
// answered without waiting for more.
TEST_P(CommandLengthTest, GivenOutWithItsLastByte) {
    // There is no trailing "B\n" and no Finish() call, so only what Feed returns on its own counts
    // here.
    EscPosDecoder decoder;
    // The "A" must be given out as soon as the command's first byte ends the text, and the command
    // as soon as its last byte arrives.
    const std::vector<Event> events = decoder.Feed("A" + GetParam().command);
    // Exactly two events: the text and the command, with nothing held back for a later read.
    ASSERT_EQ(events.size(), 2u);
    // Checks that the complete command is in the event, not a prefix of it.
    EXPECT_EQ(events[1].bytes, GetParam().command);
    // A zero here means the decoder kept no bytes in reserve waiting for more input. A query would
    // otherwise go unanswered until the host sent something else.
    EXPECT_EQ(decoder.PendingSize(), 0u);
}

// Each case runs under its own name, for example
// Families/CommandLengthTest.TheCommandIsTakenWhole/CutB.
INSTANTIATE_TEST_SUITE_P(Families, CommandLengthTest, testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

} // namespace
