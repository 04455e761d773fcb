// SPDX-License-Identifier: MIT
// The printer's drawing: each command carried out goes to the renderer, each receipt it
// finishes becomes a preview.
#include "tools/virtual_printer/printer.h"
#include "tools/virtual_printer/stop_signal.h"

void Printer::Render(const Event& event) {
    if (!renderer_) {
        return;
    }
    if (DrawingTimeOver()) {
        if (event.kind == Kind::Cut || event.kind == Kind::LegacyCut) {
            SkipPreview(); // the receipt is counted, not drawn
        }
    } else if (std::optional<Receipt> receipt = renderer_->Apply(event, model_.CurrentModes())) {
        WritePreview(*receipt);
    }
}

void Printer::FinishReceipt() {
    if (renderer_) {
        if (std::optional<Receipt> unfinished = renderer_->TakeUnfinished()) {
            WritePreview(*unfinished);
        }
    }
}

bool Printer::DrawingTimeOver() {
    if (!StopRequested()) {
        return false;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!stopSeen_) {
        stopSeen_ = now;
    }
    return now - *stopSeen_ > kPreviewTimeAfterStop;
}

void Printer::SkipPreview() {
    Note("preview not written: " + previews_.NextPath() + " (stopping)");
    previews_.Skip();
}

void Printer::WritePreview(const Receipt& receipt) {
    if (DrawingTimeOver()) {
        SkipPreview();
        return;
    }
    const std::string path = previews_.NextPath();
    if (std::string error = previews_.Write(receipt.image); !error.empty()) {
        Note("preview NOT written: " + path + ": " + error, true);
        return;
    }
    std::string note = "preview: " + path;
    if (receipt.cutShort) {
        note += " (cut short at " + std::to_string(receipt.image.height()) +
                " dots: the receipt is " + std::to_string(receipt.lengthDots) + " dots long)";
    }
    Note(note);
}
