// SPDX-License-Identifier: MIT
#pragma once

#include "tools/virtual_printer/escpos/decoder.h"
#include "tools/virtual_printer/options.h"
#include "tools/virtual_printer/output_sinks.h"
#include "tools/virtual_printer/render/receipt_renderer.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The printer behind either front end: records, decodes, traces and draws what arrives. Its
// notes ("# ...") go to standard output whether or not it traces; failures also to standard
// error. It never claims a preview that was not written.
class Printer {
public:
    // How long receipts are still drawn after a stop was asked for; later ones are noted as
    // not drawn, so that a stop never waits for a queue full of long receipts.
    static constexpr std::chrono::milliseconds kPreviewTimeAfterStop{100};

    // Draws previews only with --png (the only case that needs a QGuiApplication).
    Printer(const Options& options, LineOutput& out);
    // Opens the raw file and the preview folder. Returns "" or the first error; nothing has
    // been written anywhere then.
    std::string Open();
    // Bytes arrived: recorded, decoded, traced and drawn; a cut writes its receipt's preview.
    void Receive(std::string_view bytes);
    // A pause in the stream: a pending text run is traced; a command cut short waits for the
    // rest of its bytes.
    void Pause();
    // The end of a stream or connection: a command cut short is traced as truncated and the
    // receipt in progress is written as a preview.
    void EndOfStream();
    // One line "# text" on standard output, written out at once; with `failure` also
    // "virtual-printer: text" on standard error.
    void Note(const std::string& text, bool failure = false);
    // Writes out the buffered output; false once standard output is broken.
    bool Flush() { return out_.Flush(); }

private:
    void Emit(std::vector<Event>& events);
    void WritePreview(const Receipt& receipt);
    // Whether the time for drawing after a stop request has run out.
    bool DrawingTimeOver();
    void SkipPreview();

    const Options& options_;
    LineOutput& out_;
    RawRecorder raw_;
    PreviewWriter previews_;
    std::unique_ptr<ReceiptRenderer> renderer_;
    EscPosDecoder decoder_;
    std::vector<Event> events_;
    std::optional<std::chrono::steady_clock::time_point> stopSeen_;
};
