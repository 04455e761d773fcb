// SPDX-License-Identifier: MIT
// The receipt: feeds, cuts, marks and the preview's limit. The text itself is drawn in
// text_drawing.cpp.
#include "tools/virtual_printer/render/receipt_renderer.h"

#include "tools/virtual_printer/escpos/trace_format.h"

#include <algorithm>

namespace {

// Marks are drawn in a small font of their own, so that a vendor command's bytes fit a line.
constexpr int kMarkFontWidth = 8;
constexpr int kMarkFontHeight = 16;
constexpr int kMarkHeight = 22;
constexpr int kLimitMarkHeight = 40;
constexpr int kCutHeight = 8;
// A partial cut leaves the paper joined by a bridge this wide in the middle.
constexpr int kBridgeWidth = 64;

// A mark shows at most this many of its command's bytes.
constexpr size_t kMarkBytes = 9;

} // namespace

ReceiptRenderer::ReceiptRenderer(int maxHeight, const PaperSize& paper)
    : size_(paper), margin_((paper.paperDots - paper.printDots) / 2),
      paper_(std::max(maxHeight, kMinMaxHeight), paper.paperDots),
      page_(paper_.MaxRows(), paper.paperDots), usableHeight_(paper_.MaxRows() - kLimitMarkHeight) {
    Reset();
}

void ReceiptRenderer::Reset() {
    if (inPage_) {
        std::swap(paper_, page_);
        inPage_ = false;
    }
    page_.Clear();
    inLineHeight_ = 0;
    paper_.Clear();
    y_ = 0;
    inked_ = false;
    line_.Clear();
}

std::string ReceiptRenderer::MarkLabel(const Event& event) {
    const Described described = DescribeEvent(event);
    const std::string bytes = HexBytes(event.bytes, kMarkBytes);
    switch (event.kind) {
    case Kind::DrawerPulse:
    case Kind::RealTimePulse:
        return described.meaning + ": " + bytes;
    case Kind::VendorPrintH:
    case Kind::VendorSetT:
    case Kind::VendorSetSmallT:
        // "vendor-specific: Print H" -> "vendor Print H: 02 03 80"
        return "vendor " + described.meaning.substr(described.meaning.find(": ") + 2) + ": " +
               bytes;
    case Kind::Unknown:
    case Kind::UnknownFunction:
        return "unknown command: " + bytes;
    case Kind::Truncated:
        return "command cut short: " + bytes;
    default:
        return {};
    }
}

std::optional<Receipt> ReceiptRenderer::Apply(const Event& event, const PrinterModel& model) {
    model_ = &model;
    if (ApplyPageMode(event) || ApplyGraphic(event)) {
        return std::nullopt;
    }
    return ApplyText(event, model.CurrentModes());
}

std::optional<Receipt> ReceiptRenderer::ApplyText(const Event& event, const Modes& modes) {
    const int lines = static_cast<int>(event.Param(2));
    switch (event.kind) {
    case Kind::Text:
        AddText(event.bytes, modes);
        break;
    case Kind::HorizontalTab:
        Tab(modes);
        break;
    case Kind::AbsolutePosition:
        MoveTo(AcrossDots(event.Word(2), modes), modes);
        break;
    case Kind::RelativePosition: {
        const long long move = static_cast<int16_t>(event.Word(2));
        MoveTo(line_.Position() + AcrossDots(move, modes), modes);
        break;
    }
    case Kind::Initialise:
        line_.Clear(); // ESC @ clears the print buffer; the model resets the modes
        break;
    case Kind::LineFeed:
        PrintLine(DownDots(modes.lineSpacing, modes));
        break;
    case Kind::FeedDots:
        PrintLine(DownDots(lines, modes));
        break;
    case Kind::FeedLines:
        PrintLine(DownDots(static_cast<long long>(lines) * modes.lineSpacing, modes));
        break;
    case Kind::ReverseFeedDots:
    case Kind::ReverseFeedLines: {
        PrintLine(0);
        const long long back =
            event.kind == Kind::ReverseFeedDots ? lines : lines * modes.lineSpacing;
        y_ = std::max(0LL, y_ - DownDots(back, modes));
        break;
    }
    case Kind::Cut: {
        const unsigned m = event.Param(2);
        return Cut(IsPartialCut(m), CutFeeds(m) ? DownDots(event.Param(3), modes) : 0);
    }
    case Kind::LegacyCut:
        return Cut(true, 0);
    default: // CR, ESC U and the settings print nothing and change nothing that shows
        if (const std::string label = MarkLabel(event); !label.empty()) {
            DrawMark(label);
        }
        break;
    }
    return std::nullopt;
}

void ReceiptRenderer::EndLine(const Modes& modes) {
    if (LinePending()) {
        PrintLine(DownDots(modes.lineSpacing, modes));
    }
    line_.Clear();
}

void ReceiptRenderer::FlushLine() {
    if (LinePending()) {
        const Modes& modes = model_->CurrentModes();
        PrintLine(DownDots(modes.lineSpacing, modes));
    }
}

void ReceiptRenderer::DrawMark(const std::string& label) {
    if (y_ + kMarkHeight <= usableHeight_) {
        const int top = static_cast<int>(y_);
        // A dotted band across the print area, the label on white in its middle.
        paper_.Fill(margin_, margin_ + size_.printDots, top + 2, kMarkHeight - 4, 4, 2);
        DrawLabel(label, top, kMarkHeight);
    }
    inked_ = true;
    y_ += kMarkHeight;
}

void ReceiptRenderer::DrawLabel(const std::string& label, int top, int height) {
    const size_t fits = static_cast<size_t>(size_.printDots / kMarkFontWidth - 2);
    const std::string shown = label.substr(0, fits);
    const int width = static_cast<int>(shown.size()) * kMarkFontWidth;
    const int left = margin_ + (size_.printDots - width) / 2;
    const int textTop = top + (height - kMarkFontHeight) / 2;
    paper_.Erase(left - kMarkFontWidth, left + width + kMarkFontWidth, textTop, kMarkFontHeight);
    for (size_t i = 0; i < shown.size(); ++i) {
        const auto code = static_cast<unsigned char>(shown[i]);
        if (IsText(code) && code < 0x80) {
            paper_.Stamp(glyphs_.Label(code, kMarkFontWidth, kMarkFontHeight),
                         left + static_cast<int>(i) * kMarkFontWidth, textTop);
        }
    }
}

Receipt ReceiptRenderer::Cut(bool partial, int feedDots) {
    PrintLine(feedDots);
    const int paperWidth = size_.paperDots;
    if (y_ + kCutHeight <= usableHeight_) {
        // Dashes across the whole paper: the cutter cuts from edge to edge.
        const int row = static_cast<int>(y_) + kCutHeight / 2 - 1;
        for (int x = 0; x < paperWidth; x += 14) {
            paper_.Fill(x, std::min(x + 8, paperWidth), row, 2);
        }
        if (partial) {
            const int middle = paperWidth / 2;
            paper_.Erase(middle - kBridgeWidth / 2, middle + kBridgeWidth / 2, row, 2);
            // Short uprights mark where the blade stops; they end with the cut line.
            paper_.Fill(middle - kBridgeWidth / 2, middle - kBridgeWidth / 2 + 1, row - 5, 7);
            paper_.Fill(middle + kBridgeWidth / 2 - 1, middle + kBridgeWidth / 2, row - 5, 7);
        }
    }
    return Finish(y_ + kCutHeight);
}

std::optional<Receipt> ReceiptRenderer::TakeUnfinished() {
    if (inPage_) {
        LeavePage(); // a page never printed (no FF) is not on the paper
    }
    if (LinePending()) {
        PrintLine(0);
    }
    line_.Clear();
    if (!inked_) {
        return std::nullopt;
    }
    return Finish(y_);
}

Receipt ReceiptRenderer::Finish(long long length) {
    Receipt receipt;
    receipt.lengthDots = length;
    receipt.cutShort = length > usableHeight_;
    if (receipt.cutShort) {
        DrawLimitMark(length);
    }
    const int rows = receipt.cutShort ? paper_.MaxRows() : static_cast<int>(std::max(1LL, length));
    receipt.image = paper_.ToImage(rows);
    paper_.Clear();
    y_ = 0;
    inked_ = false;
    return receipt;
}

// A torn edge across the paper where the preview stops, and how much is left out.
void ReceiptRenderer::DrawLimitMark(long long length) {
    const int top = usableHeight_;
    paper_.Erase(0, size_.paperDots, top, kLimitMarkHeight);
    for (int x = 0; x < size_.paperDots; ++x) {
        const int tooth = x % 16 < 8 ? x % 8 : 7 - x % 8;
        paper_.Fill(x, x + 1, top + 2 + tooth, 2);
    }
    DrawLabel("preview cut short: " + std::to_string(length - usableHeight_) +
                  " more dots not shown",
              top + 12, kLimitMarkHeight - 12);
}

QImage ReceiptRenderer::Printed() const {
    if (!inked_) {
        return {};
    }
    return paper_.ToImage(static_cast<int>(std::clamp<long long>(y_, 1, paper_.MaxRows())));
}

int AcrossDots(long long units, const Modes& modes) {
    const long long dots = modes.motionX > 0 ? units * kDotsPerInch / modes.motionX : units;
    return static_cast<int>(std::clamp(dots, -100000LL, 100000LL));
}

int DownDots(long long units, const Modes& modes) {
    const long long dots = modes.motionY > 0 ? units * kDotsPerInch / modes.motionY : units;
    return static_cast<int>(std::clamp(dots, -1000000LL, 1000000LL));
}
