// SPDX-License-Identifier: MIT
#include "tools/virtual_printer/printer.h"

#include "tools/virtual_printer/escpos/trace_format.h"
#include "tools/virtual_printer/stop_signal.h"

#include <unistd.h>
#include <utility>

namespace {

// " → 12: paper present", as the trace shows an answer after its query; a long answer by its
// first and last bytes (its words say the rest).
std::string AnswerNote(const Answer& answer) {
    const Bytes& b = answer.bytes;
    const std::string bytes = b.size() <= 4 ? HexBytes(b, 4)
                                            : HexBytes(b.substr(0, 1), 1) + " \u2026 " +
                                                  HexBytes(b.substr(b.size() - 1), 1);
    return " \u2192 " + bytes + ": " + answer.words;
}

std::string OfflineCause(const Physical& p) {
    std::string cause;
    for (auto [why, words] :
         {std::pair{p.paper == PaperLevel::Out, "paper out"}, std::pair{p.coverOpen, "cover open"},
          std::pair{p.cutterError, "autocutter error"}}) {
        if (why) {
            cause += (cause.empty() ? "" : ", ") + std::string(words);
        }
    }
    return cause;
}

const PaperSize& PaperOf(const Options& options) {
    for (const PaperSize& size : kPaperSizes) {
        if (size.millimetres == options.paperWidth) {
            return size;
        }
    }
    return kPaperSizes[0];
}

} // namespace

Printer::Printer(const Options& options, LineOutput& out)
    : options_(options), out_(out),
      model_(options.identity, PaperOf(options).printDots, options.start),
      online_(model_.TakesPrintData()) {
    if (!options.png.empty()) {
        renderer_ = std::make_unique<ReceiptRenderer>(options.previewLimit, PaperOf(options));
    }
}

std::string Printer::Open() {
    if (!options_.png.empty()) {
        if (std::string error = previews_.Prepare(options_.png); !error.empty()) {
            return error;
        }
        Note(previews_.Announcement());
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
    Dispatch(events_);
}

void Printer::Pause() {
    std::vector<Event> events = decoder_.Flush();
    Dispatch(events);
}

void Printer::EndOfStream() {
    std::vector<Event> events = decoder_.Finish();
    Dispatch(events);
    model_.EndConnection();
    if (held_.empty()) {
        FinishReceipt();
    } else {
        held_.push_back({{}, true});
    }
    out_.Flush();
}

// Real-time commands are carried out at once; the others in their turn, or held while the
// printer is offline or data held earlier is still waiting.
void Printer::Dispatch(std::vector<Event>& events) {
    for (Event& event : events) {
        if (IsRealTime(event.kind)) {
            Process(event);
            Release();
        } else if (held_.empty() && model_.TakesPrintData()) {
            Process(event);
        } else {
            heldBytes_ += event.bytes.size();
            held_.push_back({std::move(event), false});
        }
    }
    out_.Flush();
}

void Printer::Process(const Event& event) {
    const PrinterModel::Effect effect = model_.Apply(event);
    TraceAnswers(&event, model_.TakeAnswers(), SymbolNote(event, model_.Symbols()));
    if (effect.clearBuffers) {
        DropHeld();
    }
    if (effect.carryOut || event.flaw == Flaw::Skipped) { // a skipped command leaves a mark
        Render(event);
    } else if (event.kind == Kind::Cut || event.kind == Kind::LegacyCut) {
        Note("cut not made: the cutter is jammed (autocutter error until DLE ENQ 1/2 or "
             "recover)");
    }
    NoteOnlineChange();
}

// Queues the answers' bytes and traces them: the answer to `event` on its own line, status
// blocks sent on a change as notes.
void Printer::TraceAnswers(const Event* event, const std::vector<Answer>& answers,
                           const std::string& detail) {
    std::string note = detail;
    bool answered = false; // the event's line shows its first answer
    std::vector<std::string> blocks;
    const std::string silent = options_.silent ? " (silent: not sent)" : "";
    for (const Answer& answer : answers) {
        if (!options_.silent) {
            answers_ += answer.bytes;
        }
        if (answer.automatic) {
            blocks.push_back("# automatic status back" + AnswerNote(answer) + silent);
        } else if (!answered) {
            note += AnswerNote(answer) + silent;
            answered = true;
        }
    }
    if (!options_.trace) {
        return;
    }
    if (event != nullptr) {
        // The query's line, then the blocks it caused; text in the characters it prints.
        const Modes& modes = model_.CurrentModes();
        out_.Line(TraceLine(*event, note, modes.codePage, modes.international));
    }
    for (const std::string& block : blocks) {
        out_.Line(block);
    }
}

// Held data goes on, in order, for as long as the printer stays online.
void Printer::Release() {
    while (!held_.empty() && model_.TakesPrintData()) {
        Held held = std::move(held_.front());
        held_.pop_front();
        heldBytes_ -= held.event.bytes.size();
        if (held.endOfStream) {
            FinishReceipt();
        } else {
            Process(held.event);
        }
    }
}

void Printer::DropHeld() {
    if (heldBytes_ > 0) {
        Note("buffers cleared: " + std::to_string(heldBytes_) + " bytes waiting were dropped");
    }
    std::erase_if(held_, [](const Held& held) { return !held.endOfStream; });
    heldBytes_ = 0;
}

void Printer::NoteOnlineChange() {
    const bool online = model_.TakesPrintData();
    if (online == online_) {
        return;
    }
    online_ = online;
    if (!online) {
        Note("offline (" + OfflineCause(model_.State()) + "): print data waits");
    } else {
        Note(heldBytes_ > 0 ? "online: " + std::to_string(heldBytes_) + " bytes held go on"
                            : "online");
    }
}

void Printer::ControlLine(std::string_view line) {
    if (const std::optional<::Control> control = ParseControl(line)) {
        SetState(*control);
        return;
    }
    const std::string shown(line.substr(0, 60));
    Note("not a control: '" + shown + "'; type one of: " + ControlList());
}

void Printer::SetState(::Control control) {
    if (control != Control::Status) {
        ApplyControl(model_, control);
        TraceAnswers(nullptr, model_.TakeAnswers());
    }
    Note("state: " + DescribePhysical(model_.State()));
    NoteOnlineChange();
    Release();
    out_.Flush();
}

Bytes Printer::TakeAnswers() {
    return std::exchange(answers_, Bytes());
}
