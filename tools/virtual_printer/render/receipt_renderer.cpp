// SPDX-License-Identifier: MIT
#include "tools/virtual_printer/render/receipt_renderer.h"

#include "tools/virtual_printer/escpos/trace_format.h"

#include <algorithm>

namespace {

constexpr int kDefaultLineSpacing = 30;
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

unsigned Param(const Event& event, size_t index) {
    return event.Param(index);
}

} // namespace

ReceiptRenderer::ReceiptRenderer(int maxHeight)
    : paper_(std::max(maxHeight, kMinMaxHeight)),
      usableHeight_(paper_.MaxRows() - kLimitMarkHeight) {
    Reset();
}

void ReceiptRenderer::Reset() {
    paper_.Clear();
    y_ = 0;
    inked_ = false;
    line_.clear();
    lineWidth_ = 0;
    SetPrintMode(0);
    lineSpacing_ = kDefaultLineSpacing;
}

std::string ReceiptRenderer::MarkLabel(const Event& event) {
    const Described described = DescribeEvent(event);
    const std::string bytes = HexBytes(event.bytes, kMarkBytes);
    switch (event.kind) {
    case Kind::DrawerPulse:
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

std::optional<Receipt> ReceiptRenderer::Apply(const Event& event) {
    switch (event.kind) {
    case Kind::Text:
        AddText(event.bytes);
        break;
    case Kind::Initialise:
        line_.clear(); // ESC @ clears the print buffer and every mode
        lineWidth_ = 0;
        SetPrintMode(0);
        lineSpacing_ = kDefaultLineSpacing;
        break;
    case Kind::LineSpacing:
        lineSpacing_ = static_cast<int>(Param(event, 2));
        break;
    case Kind::FeedLines:
        FeedLines(static_cast<int>(Param(event, 2)));
        break;
    case Kind::PrintMode:
        SetPrintMode(Param(event, 2));
        break;
    case Kind::LineFeed:
        PrintLine();
        break;
    case Kind::Cut: {
        const unsigned m = Param(event, 2);
        return Cut(IsPartialCut(m), CutFeeds(m) ? static_cast<int>(Param(event, 3)) : 0);
    }
    case Kind::LegacyCut:
        return Cut(true, 0);
    default: // CR and ESC U print nothing and change nothing that shows
        if (const std::string label = MarkLabel(event); !label.empty()) {
            DrawMark(label);
        }
        break;
    }
    return std::nullopt;
}

void ReceiptRenderer::SetPrintMode(unsigned n) {
    fontB_ = n & 0x01;
    bold_ = n & 0x08;
    doubleHeight_ = n & 0x10;
    doubleWidth_ = n & 0x20;
    underline_ = n & 0x80;
}

void ReceiptRenderer::AddText(const Bytes& text) {
    const int width = (fontB_ ? 9 : 12) * (doubleWidth_ ? 2 : 1);
    const int height = (fontB_ ? 17 : 24) * (doubleHeight_ ? 2 : 1);
    for (unsigned char code : text) {
        if (lineWidth_ + width > kPrintWidth) {
            PrintLine(); // the line is full: the printer wraps
        }
        line_.push_back({code, width, height, bold_, underline_});
        lineWidth_ += width;
    }
}

void ReceiptRenderer::FeedLines(int lines) {
    if (!line_.empty()) {
        PrintLine();
        --lines;
    }
    Advance(static_cast<long long>(std::max(0, lines)) * lineSpacing_);
}

void ReceiptRenderer::PrintLine() {
    int height = lineSpacing_;
    for (const Cell& cell : line_) {
        height = std::max(height, cell.height);
    }
    // Cells stand on the line's bottom; anything below the preview's limit is not drawn.
    const long long bottom = y_ + height;
    int x = kMargin;
    for (const Cell& cell : line_) {
        const long long top = bottom - cell.height;
        if (bottom <= usableHeight_) {
            paper_.Stamp(glyphs_.Get(cell.code, cell.width, cell.height, cell.bold), x,
                         static_cast<int>(top));
            if (cell.underline) {
                paper_.Fill(x, x + cell.width, static_cast<int>(bottom - 1), 1);
            }
        }
        x += cell.width;
    }
    inked_ = inked_ || !line_.empty();
    line_.clear();
    lineWidth_ = 0;
    Advance(height);
}

void ReceiptRenderer::Advance(long long dots) {
    y_ += dots;
}

void ReceiptRenderer::DrawMark(const std::string& label) {
    if (y_ + kMarkHeight <= usableHeight_) {
        const int top = static_cast<int>(y_);
        // A dotted band across the print area, the label on white in its middle.
        paper_.Fill(kMargin, kMargin + kPrintWidth, top + 2, kMarkHeight - 4, 4, 2);
        DrawLabel(label, top, kMarkHeight);
    }
    inked_ = true;
    Advance(kMarkHeight);
}

void ReceiptRenderer::DrawLabel(const std::string& label, int top, int height) {
    const size_t fits = kPrintWidth / kMarkFontWidth - 2;
    const std::string shown = label.substr(0, fits);
    const int width = static_cast<int>(shown.size()) * kMarkFontWidth;
    const int left = kMargin + (kPrintWidth - width) / 2;
    const int textTop = top + (height - kMarkFontHeight) / 2;
    paper_.Erase(left - kMarkFontWidth, left + width + kMarkFontWidth, textTop, kMarkFontHeight);
    for (size_t i = 0; i < shown.size(); ++i) {
        const auto code = static_cast<unsigned char>(shown[i]);
        if (IsText(code)) {
            paper_.Stamp(glyphs_.Get(code, kMarkFontWidth, kMarkFontHeight, false),
                         left + static_cast<int>(i) * kMarkFontWidth, textTop);
        }
    }
}

Receipt ReceiptRenderer::Cut(bool partial, int feedDots) {
    if (!line_.empty()) {
        PrintLine();
    }
    Advance(feedDots);
    if (y_ + kCutHeight <= usableHeight_) {
        // Dashes across the whole paper: the cutter cuts from edge to edge.
        const int row = static_cast<int>(y_) + kCutHeight / 2 - 1;
        for (int x = 0; x < kPaperWidth; x += 14) {
            paper_.Fill(x, x + 8, row, 2);
        }
        if (partial) {
            const int middle = kPaperWidth / 2;
            paper_.Erase(middle - kBridgeWidth / 2, middle + kBridgeWidth / 2, row, 2);
            // Short uprights mark where the blade stops; they end with the cut line.
            paper_.Fill(middle - kBridgeWidth / 2, middle - kBridgeWidth / 2 + 1, row - 5, 7);
            paper_.Fill(middle + kBridgeWidth / 2 - 1, middle + kBridgeWidth / 2, row - 5, 7);
        }
    }
    return Finish(y_ + kCutHeight);
}

std::optional<Receipt> ReceiptRenderer::TakeUnfinished() {
    if (!line_.empty()) {
        PrintLine();
    }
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
    paper_.Erase(0, kPaperWidth, top, kLimitMarkHeight);
    for (int x = 0; x < kPaperWidth; ++x) {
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
