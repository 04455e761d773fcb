// SPDX-License-Identifier: MIT
// Where the renderer places pictures (graphics.h) and prints the self-test page.
#include "tools/virtual_printer/escpos/trace_format.h"
#include "tools/virtual_printer/render/graphics.h"
#include "tools/virtual_printer/render/receipt_renderer.h"
#include "tools/virtual_printer/render/self_test.h"

#include <algorithm>

bool ReceiptRenderer::ApplyGraphic(const Event& event) {
    if (event.flaw == Flaw::Skipped) { // data over the decoder's limit: never drawn
        FlushLine();
        DrawMark(DescribeEvent(event).mnemonic + ": " + std::to_string(event.Length()) +
                 " bytes, too long: not printed");
        return true;
    }
    if (event.kind == Kind::SelfTest) {
        PrintSelfTest(event);
        return true;
    }
    std::optional<Graphic> graphic =
        GraphicOf(event, *model_, glyphs_, AreaOf(model_->CurrentModes()).width);
    if (!graphic) {
        return false;
    }
    if (!graphic->mark.empty()) {
        FlushLine();
        DrawMark(graphic->mark);
    } else {
        PlaceGraphic(graphic->image, graphic->inLine);
    }
    return true;
}

void ReceiptRenderer::PlaceGraphic(const DotImage& image, bool inLine) {
    if (!inLine) {
        FlushLine();
    }
    // The print area as text has it: GS L and GS W in the motion units of GS P.
    const LineLayout area = AreaOf(model_->CurrentModes());
    const int left = area.left;
    const int right = area.left + area.width;
    int x = left;
    if (!inPage_ && area.justify == 1) {
        x += std::max(0, (area.width - image.width) / 2);
    } else if (!inPage_ && area.justify == 2) {
        x += std::max(0, area.width - image.width);
    }
    if (y_ < usableHeight_) {
        const int top = static_cast<int>(y_);
        if (top + image.height <= usableHeight_) {
            paper_.StampImage(image, x, top, left, right);
        } else { // only the rows above the preview's limit
            DotImage upper = image;
            upper.height = usableHeight_ - top;
            upper.bits.resize(static_cast<size_t>(upper.Stride()) * upper.height);
            paper_.StampImage(upper, x, top, left, right);
        }
    }
    inked_ = true;
    if (inLine) {
        inLineHeight_ = std::max(inLineHeight_, image.height);
    } else {
        y_ += image.height;
    }
}

// The page, line by line in the text modes in force.
void ReceiptRenderer::PrintSelfTest(const Event& event) {
    FlushLine();
    const unsigned mode = event.Digit(event.dataAt + 1);
    for (const std::string& line : SelfTestLines(*model_, mode, size_.printDots / 12)) {
        const Modes& modes = model_->CurrentModes();
        AddText(Bytes(line.begin(), line.end()), modes);
        PrintLine(DownDots(modes.lineSpacing, modes));
    }
}
