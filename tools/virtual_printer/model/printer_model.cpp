// SPDX-License-Identifier: MIT
#include "tools/virtual_printer/model/printer_model.h"

#include "tools/virtual_printer/escpos/code_pages.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// Only the lowest bit of the parameter at byte 2 counts: n 1 and 3 switch the mode on, 0 and 2
// switch it off.
bool Bit0(const Event& e) {
    return (e.Param(2) & 1) != 0;
}

// The spacing ESC 2 restores, the same as the default in Modes.
constexpr int kDefaultLineSpacing = 30;

} // namespace

// modes_ is built by DefaultModes, which reads printWidth_; this works because printWidth_ is
// declared before modes_ and so is set first.
PrinterModel::PrinterModel(Identity identity, int printWidth, Physical start)
    : identity_(std::move(identity)), printWidth_(printWidth), physical_(start),
      modes_(DefaultModes()) {}

Modes PrinterModel::DefaultModes() const {
    Modes modes;
    modes.printWidth = printWidth_;
    // Stops at 8, 16, ... 256, clamped to 255 to fit a byte: 32 stops, the last at 255.
    for (int column = 8; column <= 8 * 32; column += 8) {
        modes.tabStops.push_back(static_cast<uint8_t>(std::min(column, 255)));
    }
    return modes;
}

PrinterModel::Effect PrinterModel::Apply(const Event& event) {
    // Such an event returns carryOut false and skips the state changes, the answer and the status
    // block.
    if (event.flaw != Flaw::None) {
        return {false, false}; // a command that did not arrive whole does nothing
    }
    // Each Apply step switches on the kind and ignores the kinds it does not handle. The answer is
    // built after ApplyPrinter, so it reflects any state that the command itself changed.
    ApplyStyle(event);
    ApplyLayout(event);
    ApplyOther(event);
    const Effect effect = ApplyPrinter(event);
    if (std::optional<Answer> answer = AnswerTo(event, physical_, identity_)) {
        // Remembering the block sent as GS a's answer keeps StateChanged, just below, from sending
        // the same bytes again.
        if (event.kind == Kind::AutoStatusBack) {
            lastBlock_ = answer->bytes;
        }
        answers_.push_back(std::move(*answer));
    }
    // Runs after every applied command; it sends a block only if the bytes differ from the last
    // ones sent.
    StateChanged();
    return effect;
}

void PrinterModel::ApplyStyle(const Event& e) {
    Modes& m = modes_;
    const unsigned n = e.Param(2);
    switch (e.kind) {
    case Kind::PrintMode:
        // ESC ! bits: 0 font B, 3 emphasis, 4 double height, 5 double width, 7 one-dot underline.
        // For example, n 0x38 gives font A, emphasised, twice as wide and high.
        m.font = n & 0x01;
        m.emphasis = n & 0x08;
        m.heightTimes = (n & 0x10) ? 2 : 1;
        m.widthTimes = (n & 0x20) ? 2 : 1;
        m.underline = (n & 0x80) ? 1 : 0;
        break;
    case Kind::Emphasis:
        m.emphasis = Bit0(e);
        break;
    case Kind::DoubleStrike:
        m.doubleStrike = Bit0(e);
        break;
    case Kind::Underline:
        // Values above 2 still give a 2-dot underline.
        m.underline = std::min(static_cast<int>(e.Digit(2)), 2);
        break;
    case Kind::Reverse:
        m.reverse = Bit0(e);
        break;
    case Kind::UpsideDown:
        m.upsideDown = Bit0(e);
        break;
    case Kind::Rotate90:
        // Only 1 and 2 turn rotation on; any other value turns it off.
        m.rotated = static_cast<int>(e.Digit(2)) == 1 || static_cast<int>(e.Digit(2)) == 2;
        break;
    case Kind::Font:
        m.font = static_cast<int>(e.Digit(2)) == 1 ? 1 : 0;
        break;
    case Kind::CharacterSize:
        // Bits 4-6 are the width less one and bits 0-2 the height less one: 0x11 doubles both,
        // 0x77 gives 8 times each.
        m.widthTimes = static_cast<int>((n >> 4) & 7) + 1;
        m.heightTimes = static_cast<int>(n & 7) + 1;
        break;
    case Kind::RightSpacing:
        m.rightSpacing = static_cast<int>(n);
        break;
    case Kind::PrintColour:
        m.colour = static_cast<int>(e.Digit(2)) == 1 ? 1 : 0;
        break;
    default:
        break;
    }
}

void PrinterModel::ApplyLayout(const Event& e) {
    Modes& m = modes_;
    switch (e.kind) {
    case Kind::Justify:
        m.justify = std::min(static_cast<int>(e.Digit(2)), 2);
        break;
    case Kind::DefaultLineSpacing:
        m.lineSpacing = kDefaultLineSpacing;
        break;
    case Kind::LineSpacing:
        m.lineSpacing = static_cast<int>(e.Param(2));
        break;
    case Kind::LeftMargin:
        m.leftMargin = static_cast<int>(e.Word(2));
        break;
    case Kind::PrintAreaWidth:
        m.printWidth = static_cast<int>(e.Word(2));
        break;
    case Kind::TabStops: {
        const std::string_view stops = e.Data();
        // The data bytes replace every stop; empty data leaves no stops.
        m.tabStops.assign(stops.begin(), stops.end());
        break;
    }
    case Kind::MotionUnits:
        m.motionX = static_cast<int>(e.Param(2));
        m.motionY = static_cast<int>(e.Param(3));
        break;
    case Kind::Unidirectional:
        m.unidirectional = Bit0(e);
        break;
    default:
        break;
    }
}

void PrinterModel::ApplyOther(const Event& e) {
    Modes& m = modes_;
    switch (e.kind) {
    case Kind::CodePage: // a table the printer does not have is not selected
        if (NameOf(kCodePages, e.Param(2)) != nullptr) {
            m.codePage = static_cast<int>(e.Param(2));
        }
        break;
    case Kind::International:
        if (NameOf(kInternationalSets, e.Param(2)) != nullptr) {
            m.international = static_cast<int>(e.Param(2));
        }
        break;
    case Kind::UserCharacters:
        m.userCharacters = Bit0(e);
        break;
    case Kind::BarcodeHeight:
        m.barcodeHeight = static_cast<int>(e.Param(2));
        break;
    case Kind::BarcodeWidth:
        m.barcodeWidth = static_cast<int>(e.Param(2));
        break;
    case Kind::BarcodeTextPosition:
        // Masked to 0-3: none, above, below, both.
        m.barcodeText = static_cast<int>(e.Digit(2)) & 3;
        break;
    case Kind::BarcodeTextFont:
        m.barcodeFont = static_cast<int>(e.Digit(2)) & 1;
        break;
    case Kind::PageMode:
        m.pageMode = true;
        break;
    case Kind::StandardMode:
    // A form feed also leaves page mode.
    case Kind::FormFeed:
        m.pageMode = false;
        break;
    case Kind::PageDirection:
        m.pageDirection = static_cast<int>(e.Digit(2)) & 3;
        break;
    case Kind::PageArea:
        m.pageX = static_cast<int>(e.Word(2));
        m.pageY = static_cast<int>(e.Word(4));
        m.pageWidth = static_cast<int>(e.Word(6));
        m.pageHeight = static_cast<int>(e.Word(8));
        break;
    default:
        break;
    }
}

PrinterModel::Effect PrinterModel::ApplyPrinter(const Event& e) {
    const unsigned n = e.Param(2);
    switch (e.kind) {
    case Kind::Initialise:
        // ESC @ resets the modes and turns Automatic Status Back off; the physical state and the
        // stored pictures are left as they are.
        modes_ = DefaultModes();
        asb_ = 0;
        return {};
    case Kind::Cut:
    case Kind::LegacyCut:
        // A cut while jammed raises cutterError, which makes Physical::Offline true, and reports
        // that the cut did nothing.
        if (physical_.cutterJammed) {
            physical_.cutterError = true;
            return {false, false};
        }
        return {};
    case Kind::DrawerPulse:
    case Kind::RealTimePulse:
        physical_.drawerOpen = true;
        return {};
    case Kind::RealTimeRequest:
        // DLE ENQ 1 and 2 act only while a cutter error stands: they clear it, and 2 also asks the
        // caller to drop the waiting data.
        if ((n == 1 || n == 2) && physical_.cutterError) {
            physical_.cutterError = false;
            return {true, n == 2};
        }
        return {};
    case Kind::RealTimeClear:
        // This always asks the caller to drop the waiting data.
        return {true, true};
    case Kind::AutoStatusBack:
        // The mask is kept as sent; 0 turns the blocks off.
        asb_ = n;
        return {};
    default:
        return {};
    }
}

std::vector<Answer> PrinterModel::TakeAnswers() {
    std::vector<Answer> answers;
    // The swap leaves answers_ empty and hands over every answer in the order it was made.
    answers.swap(answers_);
    return answers;
}

void PrinterModel::StateChanged() {
    if (asb_ == 0) {
        return;
    }
    Answer block = AsbBlock(physical_);
    // Compares bytes, not words. For example, paper going from Low to Out changes the third byte
    // from 0x03 to 0x0F and sends a block.
    if (block.bytes != lastBlock_) {
        lastBlock_ = block.bytes;
        block.automatic = true;
        answers_.push_back(std::move(block));
    }
}

// Each person-made change goes through StateChanged, so Automatic Status Back reports it like a
// command's change.
void PrinterModel::SetPaper(PaperLevel paper) {
    physical_.paper = paper;
    StateChanged();
}

void PrinterModel::SetCover(bool open) {
    physical_.coverOpen = open;
    StateChanged();
}

void PrinterModel::SetDrawer(bool open) {
    physical_.drawerOpen = open;
    StateChanged();
}

void PrinterModel::JamCutter() {
    physical_.cutterJammed = true;
    StateChanged();
}

// Clears both flags, so the printer is back online unless the paper or the cover keeps it offline.
void PrinterModel::Recover() {
    physical_.cutterJammed = false;
    physical_.cutterError = false;
    StateChanged();
}
