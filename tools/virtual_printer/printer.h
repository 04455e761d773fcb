// SPDX-License-Identifier: MIT
#pragma once

#include "tools/virtual_printer/escpos/decoder.h"
#include "tools/virtual_printer/model/controls.h"
#include "tools/virtual_printer/model/printer_model.h"
#include "tools/virtual_printer/options.h"
#include "tools/virtual_printer/output_sinks.h"
#include "tools/virtual_printer/render/receipt_renderer.h"

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The printer behind either front end: records, decodes, traces, answers and draws what
// arrives. Its notes ("# ...") go to standard output whether or not it traces; failures also
// to standard error. It never claims a preview that was not written.
//
// Flow: each command is applied to the printer model the moment its last byte is in, in the
// order the commands arrive; real-time commands (DLE EOT, DLE ENQ, DLE DC4) always, the others
// only while the printer takes print data (online). While it is offline (paper out, cover
// open, a failed cut) the other commands wait in a receive buffer of kReceiveBuffer bytes and go
// on, in order, once it is online again; so a GS r waits behind the print data before it and
// is not answered while the paper is out. The front end reads while HasRoom(), sends XOFF while
// !TakesPrintData() (on a pseudo-terminal), and sends TakeAnswers() back to the sender.
//
// Drawing: each command carried out is handed to the renderer after the model has applied it,
// so that whoever draws can read the modes it set from Model().CurrentModes() (a command the
// model says did nothing, such as a cut while the cutter is jammed, is not handed on). A window
// changes the state through SetState(), as standard input does.
class Printer {
public:
    // How long receipts are still drawn after a stop was asked for; later ones are noted as
    // not drawn, so that a stop never waits for a queue full of long receipts.
    static constexpr std::chrono::milliseconds kPreviewTimeAfterStop{100};
    // What a printer's receive buffer holds while it is offline.
    static constexpr size_t kReceiveBuffer = 4096;

    // Draws previews only with --png (the only case that needs a QGuiApplication).
    Printer(const Options& options, LineOutput& out);
    // Opens the raw file and the preview folder. Returns "" or the first error; nothing has
    // been written anywhere then.
    std::string Open();
    // Bytes arrived: recorded, decoded, applied (or held while offline), traced and drawn;
    // a cut writes its receipt's preview.
    void Receive(std::string_view bytes);
    // A pause in the stream: a pending text run is traced; a command cut short waits for the
    // rest of its bytes.
    void Pause();
    // The end of a stream or connection: a command cut short is traced as truncated, the
    // receipt in progress is written as a preview (once held data has gone on) and Automatic
    // Status Back ends.
    void EndOfStream();
    // A line typed on standard input: one of the control words (see controls.h), or anything
    // else, which is answered with the list.
    void ControlLine(std::string_view line);
    // A change of state from any control; held data goes on if the printer is online now.
    void SetState(Control control);

    // The bytes to send back since the last call, in order (nothing with --silent).
    Bytes TakeAnswers();
    bool TakesPrintData() const { return model_.TakesPrintData(); }
    bool HasRoom() const { return heldBytes_ < kReceiveBuffer; }
    size_t HeldBytes() const { return heldBytes_; }
    const PrinterModel& Model() const { return model_; }

    // One line "# text" on standard output, written out at once; with `failure` also
    // "virtual-printer: text" on standard error.
    void Note(const std::string& text, bool failure = false);
    // Writes out the buffered output; false once standard output is broken.
    bool Flush() { return out_.Flush(); }

private:
    struct Held {
        Event event;
        bool endOfStream = false; // the receipt in progress ends here
    };

    void Dispatch(std::vector<Event>& events);
    void Process(const Event& event);
    // `detail` follows the event's meaning (what a symbol print printed).
    void TraceAnswers(const Event* event, const std::vector<Answer>& answers,
                      const std::string& detail = {});
    void Release();
    void DropHeld();
    void NoteOnlineChange();
    void Render(const Event& event);
    void FinishReceipt();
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
    PrinterModel model_;
    std::vector<Event> events_;
    std::deque<Held> held_;
    size_t heldBytes_ = 0;
    Bytes answers_;
    bool online_;
    std::optional<std::chrono::steady_clock::time_point> stopSeen_;
};
