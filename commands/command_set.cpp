// SPDX-License-Identifier: MIT
#include "commands/command_set.h"

#include "commands/command_bytes.h"
#include "commands/printer_queries.h"
#include "commands/text_to_integer.h"

namespace {

constexpr int kChartPasses = 2;
constexpr unsigned kChartFirstCode = 0x80;
constexpr unsigned kChartLastCode = 0xFF;

// The upper half of the character table, one code per write.
void WriteCharacterRun(const PieceWriter& write) {
    // The counter is unsigned rather than a byte so that the loop can end after 0xFF; a uint8_t
    // counter would wrap to 0 and never stop.
    for (unsigned code = kChartFirstCode; code <= kChartLastCode; ++code) {
        write(Bytes(1, static_cast<char>(code)));
    }
}

// Keeps the low eight bits, wrapping negatives through uint32_t: 0x1FF gives 0xFF, and -1 also
// gives 0xFF.
uint8_t LowestByte(int32_t value) {
    return static_cast<uint8_t>(static_cast<uint32_t>(value));
}

} // namespace

CommandSet::CommandSet(const OperatorInputs& inputs, NoticeBox& notice, PortSender& sender)
    : inputs_(inputs), notice_(notice), sender_(sender) {
    // Registered once here, so a stalled send of this set can carry AskAfterStall's answer in its
    // failure.
    sender_.AskWhenStalled(AskAfterStall);
}

bool CommandSet::PortTextEmpty() {
    if (!inputs_.PortText().empty()) {
        return false;
    }
    // The notice comes before any bytes are built, so commandBuffer keeps its earlier content.
    notice_.ShowNotice(kPortNotice);
    return true;
}

void CommandSet::PrintTestPage() {
    if (PortTextEmpty()) {
        return;
    }
    // Stored before sending, so the buffer holds these bytes even when Send throws.
    commandBuffer = TestPrintBytes();
    sender_.Send(commandBuffer);
}

void CommandSet::PulseDrawer() {
    sender_.Send(DrawerPulseBytes(inputs_.PortText()));
}

void CommandSet::CutPaper() {
    sender_.Send(PaperCutBytes());
}

void CommandSet::PrintH() {
    commandBuffer = PrintHBytes();
    sender_.Send(commandBuffer);
}

void CommandSet::SetT() {
    const bool additional = inputs_.AdditionalCommandTicked();
    std::string hexText = "$"; // the T value is typed as hexadecimal digits alone
    hexText += inputs_.TValueText();
    // A throw from the conversion leaves commandBuffer unchanged, since it is replaced only
    // afterwards.
    const int32_t t = TextToInteger(hexText);
    commandBuffer = SetTBytes(LowestByte(t), additional);
    sender_.Send(commandBuffer);
}

void CommandSet::SetDefaultT() {
    if (PortTextEmpty()) {
        return;
    }
    // Read without a "$" prefix, unlike the T value.
    const int32_t t = TextToInteger(inputs_.DefaultTValueText());
    defaultTBuffer = SetDefaultTBytes(LowestByte(t));
    sender_.Send(defaultTBuffer);
}

void CommandSet::PrintCodePage() {
    sender_.SendPieces([this](const PieceWriter& write) { WriteChart(write); });
}

// Pass 0 prints font A, normal then double; pass 1 font B, normal then double.
void CommandSet::WriteChart(const PieceWriter& write) {
    write({ESC, '@'});
    // Per pass: a mode write, 128 codes, a feed, a mode write, 128 codes and a reset make 260
    // writes; two passes plus the opening reset and the cut give 522.
    for (int pass = 0; pass < kChartPasses; ++pass) {
        commandBuffer = {ESC, '!', static_cast<char>(pass)};
        write(commandBuffer);
        WriteCharacterRun(write);
        write({LF, LF});
        commandBuffer = {ESC, '!', static_cast<char>('0' + pass)}; // double height and width
        write(commandBuffer);
        WriteCharacterRun(write);
        write({LF, ESC, '@'});
    }
    write({GS, 'V', 'A', 'H'}); // feed 72 units, full cut
}
