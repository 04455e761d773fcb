// SPDX-License-Identifier: MIT
#pragma once

#include "tools/virtual_printer/escpos/decoder.h"
#include "tools/virtual_printer/model/controls.h"
#include "tools/virtual_printer/model/print_pace.h"
#include "tools/virtual_printer/model/printer_model.h"
#include "tools/virtual_printer/options.h"
#include "tools/virtual_printer/output_sinks.h"
#include "tools/virtual_printer/printer_view.h"
#include "tools/virtual_printer/render/receipt_renderer.h"

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The printer behind either front end: records, decodes, traces, answers and draws what
// arrives. Its notes ("# ...") go to standard output whether or not it traces; failures also
// to standard error. It never claims a preview that was not written. All its calls come from
// one thread; a window talks to it through a PrinterView and a ControlQueue.
//
// Flow: each command is applied to the printer model the moment its last byte is in, in the
// order the commands arrive; real-time commands (DLE EOT, DLE ENQ, DLE DC4) always, the others
// only while the printer takes print data (online) and, with a pace (--speed), once the
// mechanism has finished the motion before. Until then they wait in a receive buffer of
// options.buffer bytes and go on, in order, as soon as they can; so a GS r waits behind the
// print data before it and is not answered while the paper is out. The front end reads at
// most Room() bytes, sends XOFF while !TakesData() (on a pseudo-terminal), sends TakeAnswers()
// back to the sender, and calls Tick() by NextDue() so that held data goes on in time.
//
// Drawing: each command carried out is handed to the renderer after the model has applied it,
// so that whoever draws can read the modes it set from Model().CurrentModes() (a command the
// model says did nothing, such as a cut while the cutter is jammed, is not handed on). A
// receipt is written as a preview (--png) and shown by the view at its cut, and at the end of
// a stream if something was printed since the last cut (marks of commands that print nothing,
// feeds or queries alone make no receipt). With --png, a receipt in progress that has not
// changed for kIdlePreview is written under its number, and written again when it grows or is
// cut. A window changes the state through SetState(), as standard input does.
class Printer {
public:
    using Clock = std::chrono::steady_clock;

    // How long receipts are still drawn after a stop was asked for; later ones are noted as
    // not drawn, so that a stop never waits for a queue full of long receipts.
    static constexpr std::chrono::milliseconds kPreviewTimeAfterStop{100};
    // What a printer's receive buffer holds unless --buffer says otherwise.
    static constexpr size_t kReceiveBuffer = 4096;
    // A receipt in progress unchanged this long is written as a preview.
    static constexpr std::chrono::milliseconds kIdlePreview{2000};
    // How often at most the view is shown the receipt in progress.
    static constexpr std::chrono::milliseconds kViewInterval{40};

    // Draws with --png, --window or --speed (those need a QGuiApplication).
    Printer(const Options& options, LineOutput& out);
    // Opens the raw file and the preview folder. Returns "" or the first error; nothing has
    // been written anywhere then.
    std::string Open();
    // From now on the view (which outlives the printer's use) is told what happens.
    void AttachView(PrinterView* view);
    // Bytes arrived: recorded, decoded, applied (or held), traced and drawn; a cut writes its
    // receipt's preview.
    void Receive(std::string_view bytes);
    // A pause in the stream: a pending text run is traced; a command cut short waits for the
    // rest of its bytes.
    void Pause();
    // The end of a stream or connection: a command cut short is traced as truncated, the
    // receipt in progress is finished (once held data has gone on) and Automatic Status Back
    // ends.
    void EndOfStream();
    // A line typed on standard input: one of the control words (see controls.h), or anything
    // else, which is answered with the list.
    void ControlLine(std::string_view line);
    // A change of state from any control; held data goes on if the printer is online now.
    void SetState(Control control);
    // Time passes: held data goes on as the mechanism is free, an idle receipt is written, the
    // view is shown the paper.
    void Tick();
    // When Tick() has something to do next, if anything.
    std::optional<Clock::time_point> NextDue() const;
    // How long a front end may wait for input before it calls Tick(): up to `mostMs`.
    int WaitMs(int mostMs) const;
    // At a stop: from now on nothing waits for the mechanism, so that what is held is printed
    // (if the printer is online) before the printer ends.
    void StopPacing();

    // The bytes to send back since the last call, in order (nothing with --silent).
    Bytes TakeAnswers();
    bool TakesPrintData() const { return model_.TakesPrintData(); }
    // Whether the sender may go on: online, and the receive buffer not full (once full, it
    // takes data again when half of it is free).
    bool TakesData() const { return model_.TakesPrintData() && !full_; }
    // How many bytes it takes now (SIZE_MAX: any number).
    size_t Room() const;
    bool HasRoom() const { return Room() > 0; }
    // Whether the printer keeps a pace (until StopPacing()).
    bool Paced() const { return pace_.On() && pacing_; }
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
    // `ended`: the event came on a connection that has ended since; its answers go nowhere.
    void Process(const Event& event, bool ended = false);
    // `detail` follows the event's meaning (what a symbol print printed).
    void TraceAnswers(const Event* event, const std::vector<Answer>& answers,
                      const std::string& detail = {}, bool ended = false);
    void Release();
    bool MechanismBusy() const;
    // Bytes in the receive buffer: held, and the decoder's unfinished command or text run.
    size_t Buffered() const;
    void Hold(Event event, bool endOfStream);
    void DropHeld();
    void HeldChanged();
    void NoteOnlineChange();
    void AfterChange();
    // Drawing (printer_render.cpp)
    long long Render(const Event& event);
    void Finished(const Receipt& receipt);
    void FinishReceipt();
    void WritePreview(const Receipt& receipt);
    void WriteIdlePreview();
    void ShowPaper(bool now);
    void ShowStatus();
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
    int endsHeld_ = 0; // ends of streams in held_: what comes before the first has no sender
    bool full_ = false;
    PrintPace pace_;
    bool pacing_ = true; // until StopPacing()
    Bytes answers_;
    bool online_;
    std::optional<Clock::time_point> stopSeen_;
    // The receipt in progress
    bool printed_ = false;      // something printed since the last cut, not only marks
    bool paperChanged_ = false; // drawn on since the view was last shown it
    bool idleChanged_ = false;  // drawn on since its idle preview
    Clock::time_point lastDrawn_{};
    Clock::time_point lastShown_{};
    // The view
    PrinterView* view_ = nullptr;
    PrinterView::Status shown_;
    bool statusShown_ = false;
    bool drawerByPulse_ = false;
    long long pulses_ = 0;
};
