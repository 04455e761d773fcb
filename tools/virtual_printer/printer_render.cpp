// SPDX-License-Identifier: MIT
// The printer's drawing: each command carried out goes to the renderer, each receipt it
// finishes becomes a preview and joins the view's roll.
#include "tools/virtual_printer/printer.h"
#include "tools/virtual_printer/stop_signal.h"

#include <algorithm>

namespace {

// Whether a command puts ink on the paper: text that is not blank, pictures, codes, a page.
// Marks of commands that print nothing, feeds and settings do not count.
bool PutsInk(const Event& event) {
    switch (event.kind) {
    case Kind::Text:
        return event.bytes.find_first_not_of(' ') != Bytes::npos;
    case Kind::ColumnImage:
    case Kind::RasterImage:
    case Kind::PrintDownloadImage:
    case Kind::PrintNvImage:
    case Kind::GraphicsPrint:
    case Kind::NvGraphicsPrint:
    case Kind::DownloadGraphicsPrint:
    case Kind::Barcode:
    case Kind::QrPrint:
    case Kind::Pdf417Print:
    case Kind::Code2dPrint:
    case Kind::PagePrint:
    case Kind::FormFeed:
    case Kind::SelfTest:
        return true;
    default:
        return false;
    }
}

} // namespace

// Returns how far the paper moved, in dots.
long long Printer::Render(const Event& event) {
    if (!renderer_) {
        return 0;
    }
    const bool cut = event.kind == Kind::Cut || event.kind == Kind::LegacyCut;
    if (DrawingTimeOver()) {
        if (cut) {
            SkipPreview(); // the receipt is counted, not drawn
        }
        return 0;
    }
    const long long before = renderer_->Position();
    const std::optional<Receipt> receipt = renderer_->Apply(event, model_);
    printed_ = printed_ || PutsInk(event);
    paperChanged_ = idleChanged_ = true;
    lastDrawn_ = Clock::now();
    if (receipt) {
        Finished(*receipt);
        return std::max(0LL, receipt->lengthDots - before);
    }
    return std::max(0LL, renderer_->Position() - before);
}

void Printer::Finished(const Receipt& receipt) {
    WritePreview(receipt);
    if (view_ != nullptr) {
        view_->Finished(receipt.image);
    }
    printed_ = paperChanged_ = idleChanged_ = false;
}

// At the end of a stream: what is on the paper since the last cut is a receipt only if
// something was printed; marks alone are dropped with the blank paper.
void Printer::FinishReceipt() {
    if (!renderer_) {
        return;
    }
    const std::optional<Receipt> unfinished = renderer_->TakeUnfinished();
    if (unfinished && printed_) {
        Finished(*unfinished);
        return;
    }
    printed_ = paperChanged_ = idleChanged_ = false;
    if (view_ != nullptr) {
        view_->InProgress(QImage());
    }
}

bool Printer::DrawingTimeOver() {
    if (!StopRequested()) {
        return false;
    }
    const auto now = Clock::now();
    if (!stopSeen_) {
        stopSeen_ = now;
    }
    return now - *stopSeen_ > kPreviewTimeAfterStop;
}

void Printer::SkipPreview() {
    if (!options_.png.empty()) {
        Note("preview not written: " + previews_.NextPath() + " (stopping)");
        previews_.Skip();
    }
}

void Printer::WritePreview(const Receipt& receipt) {
    if (options_.png.empty()) {
        return;
    }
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

// The receipt in progress, under the number its finished preview will have.
void Printer::WriteIdlePreview() {
    idleChanged_ = false;
    const QImage paper = renderer_->Printed();
    if (paper.isNull()) {
        return;
    }
    const std::string path = previews_.NextPath();
    if (std::string error = previews_.WriteInProgress(paper); !error.empty()) {
        Note("preview NOT written: " + path + ": " + error, true);
        return;
    }
    Note("in progress: " + path + " (not cut yet; written again when it grows or is cut)");
}

// Shows the view the paper in progress: `now`, or once kViewInterval has passed since it was
// last shown.
void Printer::ShowPaper(bool now) {
    if (view_ == nullptr || !paperChanged_ || !renderer_) {
        return;
    }
    const auto time = Clock::now();
    if (!now && time - lastShown_ < kViewInterval) {
        return;
    }
    view_->InProgress(renderer_->Printed());
    paperChanged_ = false;
    lastShown_ = time;
}

void Printer::ShowStatus() {
    if (view_ == nullptr) {
        return;
    }
    const PrinterView::Status status{model_.State(), model_.TakesPrintData(),
                                     drawerByPulse_ && model_.State().drawerOpen, pulses_,
                                     heldBytes_};
    if (status != shown_ || !statusShown_) {
        shown_ = status;
        statusShown_ = true;
        view_->StatusChanged(status);
    }
}
