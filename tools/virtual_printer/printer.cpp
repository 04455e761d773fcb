// SPDX-License-Identifier: MIT
#include "tools/virtual_printer/printer.h"

#include "tools/virtual_printer/escpos/trace_format.h"
#include "tools/virtual_printer/stop_signal.h"

#include <unistd.h>

Printer::Printer(const Options& options, LineOutput& out) : options_(options), out_(out) {
    if (!options.png.empty()) {
        renderer_ = std::make_unique<ReceiptRenderer>(options.previewLimit);
    }
}

std::string Printer::Open() {
    if (!options_.png.empty()) {
        if (std::string error = previews_.Prepare(options_.png); !error.empty()) {
            return error;
        }
    }
    if (!options_.raw.empty()) {
        return raw_.Open(options_.raw);
    }
    return {};
}

void Printer::Note(const std::string& text, bool failure) {
    out_.Line("# " + text);
    out_.Flush();
    if (failure) {
        const std::string line = "virtual-printer: " + text + "\n";
        WriteAll(STDERR_FILENO, line.data(), line.size());
    }
}

void Printer::Receive(std::string_view bytes) {
    if (std::string error = raw_.Write(bytes); !error.empty()) {
        Note(error, true);
    }
    events_.clear();
    decoder_.Feed(bytes, events_);
    Emit(events_);
}

void Printer::Pause() {
    std::vector<Event> events = decoder_.Flush();
    Emit(events);
}

void Printer::EndOfStream() {
    std::vector<Event> events = decoder_.Finish();
    Emit(events);
    if (renderer_) {
        if (std::optional<Receipt> unfinished = renderer_->TakeUnfinished()) {
            WritePreview(*unfinished);
        }
    }
    out_.Flush();
}

void Printer::Emit(std::vector<Event>& events) {
    for (const Event& event : events) {
        if (options_.trace) {
            out_.Line(TraceLine(event));
        }
        if (!renderer_) {
            continue;
        }
        if (DrawingTimeOver()) {
            if (event.kind == Kind::Cut) {
                SkipPreview(); // the receipt is counted, not drawn
            }
        } else if (std::optional<Receipt> receipt = renderer_->Apply(event)) {
            WritePreview(*receipt);
        }
    }
    out_.Flush();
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
