// SPDX-License-Identifier: MIT
// Page mode: ESC L turns the paper aside and gives the renderer a page to draw on, at the
// positions GS $ and GS \ set; ESC FF prints the page (turned as ESC T asks, at the area ESC W
// sets) and FF prints it and returns to standard mode; CAN clears it and ESC S leaves it
// unprinted. Cuts wait for standard mode, as printers ignore them in page mode.
#include "tools/virtual_printer/render/receipt_renderer.h"

#include <algorithm>

namespace {

// ESC T: where the page starts, as quarter turns of the drawn page onto the paper.
constexpr int kQuarters[4] = {0, 3, 2, 1};

} // namespace

bool ReceiptRenderer::ApplyPageMode(const Event& event) {
    switch (event.kind) {
    case Kind::PageMode:
        if (!inPage_) {
            EnterPage();
        }
        return true;
    case Kind::StandardMode:
        if (inPage_) {
            LeavePage();
        }
        return true;
    case Kind::PagePrint:
        if (inPage_) {
            PrintPage();
        }
        return true;
    case Kind::FormFeed:
        if (inPage_) {
            PrintPage();
            LeavePage();
        } else
            FlushLine();
        return true;
    case Kind::Cancel:
        if (inPage_) {
            paper_.Clear();
            line_.Clear();
            inLineHeight_ = 0;
            y_ = 0;
        }
        return true;
    case Kind::PageVertical:
        if (inPage_) {
            y_ = event.Word(2);
        }
        return true;
    case Kind::PageRelativeVertical:
        if (inPage_) {
            const int n = static_cast<int>(event.Word(2));
            y_ = std::max(0LL, y_ + (n & 0x8000 ? n - 0x10000 : n));
        }
        return true;
    case Kind::Cut:
    case Kind::LegacyCut:
        return inPage_;
    default:
        return false;
    }
}

void ReceiptRenderer::EnterPage() {
    FlushLine();
    standardY_ = y_;
    std::swap(paper_, page_);
    paper_.Clear();
    y_ = 0;
    inPage_ = true;
}

void ReceiptRenderer::PrintPage() {
    FlushLine();
    const Modes& m = model_->CurrentModes();
    const int direction = m.pageDirection & 3;
    const bool across = direction == 1 || direction == 3;
    // The area as it lies on the paper; without ESC W the print width, and as long as what
    // was drawn (or the print width, for a page drawn across).
    const int width = m.pageWidth > 0 ? std::min(m.pageWidth, size_.printDots) : size_.printDots;
    const int drawn = static_cast<int>(
        std::min<long long>(std::max<long long>(y_, paper_.Rows()), paper_.MaxRows()));
    const int height = m.pageHeight > 0 ? std::min(m.pageHeight, paper_.MaxRows())
                                        : (across ? size_.printDots : std::max(drawn, 1));
    const DotImage page =
        Turned(paper_.Region(margin_, 0, across ? height : width, across ? width : height),
               kQuarters[direction]);
    paper_.Clear(); // printed: the page is blank again
    std::swap(paper_, page_);
    y_ = standardY_ + std::min(m.pageY, paper_.MaxRows());
    if (y_ < usableHeight_) {
        DotImage shown = page;
        shown.height = std::min(page.height, static_cast<int>(usableHeight_ - y_));
        shown.bits.resize(static_cast<size_t>(shown.Stride()) * shown.height);
        paper_.StampImage(shown, margin_ + std::min(m.pageX, size_.printDots), static_cast<int>(y_),
                          margin_, margin_ + size_.printDots);
    }
    inked_ = true;
    y_ += page.height;
    standardY_ = y_;
    std::swap(paper_, page_);
    y_ = 0;
}

void ReceiptRenderer::LeavePage() {
    paper_.Clear(); // whatever was not printed is gone
    line_.Clear();
    inLineHeight_ = 0;
    std::swap(paper_, page_);
    y_ = standardY_;
    inPage_ = false;
}
