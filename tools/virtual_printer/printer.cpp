// SPDX-License-Identifier: MIT
#include "tools/virtual_printer/printer.h"

#include "tools/virtual_printer/escpos/trace_format.h"
#include "tools/virtual_printer/stop_signal.h"

#include <algorithm>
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
      model_(options.identity, PaperOf(options).printDots, options.start), pace_(options.speed),
      online_(model_.TakesPrintData()) {
    // The pace is measured on the paper, so a paced printer draws even without previews.
    if (!options.png.empty() || options.window || options.speed > 0) {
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

void Printer::AttachView(PrinterView* view) {
    view_ = view;
    ShowStatus();
}

void Printer::Note(const std::string& text, bool failure) {
    out_.Line("# " + text);
    out_.Flush();
    if (failure) {
        const std::string line = "virtual-printer: " + text + "\n";
        WriteAll(STDERR_FILENO, line.data(), line.size());
    }
    if (view_ != nullptr) {
        view_->Noted(text);
    }
}

void Printer::Receive(std::string_view bytes) {
    if (std::string error = raw_.Write(bytes); !error.empty()) {
        Note(error, true);
    }
    events_.clear();
    decoder_.Feed(bytes, events_);
    Dispatch(events_);
    AfterChange();
}

void Printer::Pause() {
    std::vector<Event> events = decoder_.Flush();
    Dispatch(events);
    ShowPaper(true);
    AfterChange();
}

void Printer::EndOfStream() {
    std::vector<Event> events = decoder_.Finish();
    Dispatch(events);
    model_.EndConnection();
    if (held_.empty()) {
        FinishReceipt();
    } else {
        Hold({}, true);
    }
    AfterChange();
}

void Printer::Tick() {
    Release();
    if (renderer_ && !options_.png.empty() && printed_ && idleChanged_ &&
        Clock::now() - lastDrawn_ >= kIdlePreview) {
        WriteIdlePreview();
    }
    ShowPaper(false);
    AfterChange();
}

std::optional<Printer::Clock::time_point> Printer::NextDue() const {
    std::optional<Clock::time_point> due;
    const auto earliest = [&due](Clock::time_point when) {
        due = due ? std::min(*due, when) : when;
    };
    if (!held_.empty() && model_.TakesPrintData() && MechanismBusy()) {
        earliest(pace_.FreeAt());
    }
    if (!options_.png.empty() && printed_ && idleChanged_) {
        earliest(lastDrawn_ + kIdlePreview);
    }
    if (view_ != nullptr && paperChanged_) {
        earliest(lastShown_ + kViewInterval);
    }
    return due;
}

int Printer::WaitMs(int mostMs) const {
    const std::optional<Clock::time_point> due = NextDue();
    if (!due) {
        return mostMs;
    }
    // Rounded up, so that a wait never ends just before the time and spins.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 0, mostMs));
}

void Printer::StopPacing() {
    pacing_ = false;
    Release();
    AfterChange();
}

// After each call from outside: notes of going offline or online, the view's status, the
// output written out.
void Printer::AfterChange() {
    HeldChanged();
    NoteOnlineChange();
    ShowStatus();
    out_.Flush();
}

size_t Printer::Room() const {
    if (!Paced() && model_.TakesPrintData() && held_.empty()) {
        return SIZE_MAX; // everything it reads is carried out at once
    }
    if (const size_t used = Buffered(); used < options_.buffer) {
        return options_.buffer - used;
    }
    // A command or text run longer than the buffer is taken in as it comes, once nothing is
    // held before it.
    return held_.empty() ? options_.buffer : 0;
}

size_t Printer::Buffered() const {
    return heldBytes_ + decoder_.PendingSize();
}

bool Printer::MechanismBusy() const {
    return pacing_ && pace_.Busy(Clock::now());
}

// Real-time commands are carried out at once; the others in their turn, or held while the
// printer is offline or busy, or data held earlier is still waiting.
void Printer::Dispatch(std::vector<Event>& events) {
    for (Event& event : events) {
        if (IsRealTime(event.kind)) {
            Process(event);
            Release();
        } else if (held_.empty() && model_.TakesPrintData() && !MechanismBusy()) {
            Process(event);
        } else {
            Hold(std::move(event), false);
        }
    }
}

void Printer::Hold(Event event, bool endOfStream) {
    heldBytes_ += event.bytes.size();
    endsHeld_ += endOfStream ? 1 : 0;
    held_.push_back({std::move(event), endOfStream});
    HeldChanged();
}

// The buffer counts as full once it holds its size, and takes data again once half of it is
// free, as printers do, so that XON and XOFF do not alternate at every byte.
void Printer::HeldChanged() {
    const bool wasFull = full_;
    const size_t used = Buffered();
    if (used >= options_.buffer && !held_.empty()) {
        full_ = true;
    } else if (used <= options_.buffer / 2 || held_.empty()) {
        full_ = false;
    }
    if (full_ != wasFull && options_.trace) {
        Note(full_ ? "receive buffer full: " + std::to_string(used) +
                         " bytes wait; it takes more once half of it is free"
                   : "receive buffer half free: it takes data again");
    }
}

void Printer::Process(const Event& event, bool ended) {
    const PrinterModel::Effect effect = model_.Apply(event);
    TraceAnswers(&event, model_.TakeAnswers(), SymbolNote(event, model_.Symbols()), ended);
    if (effect.clearBuffers) {
        DropHeld();
    }
    if (effect.carryOut || event.flaw == Flaw::Skipped) { // a skipped command leaves a mark
        if (event.kind == Kind::DrawerPulse || event.kind == Kind::RealTimePulse) {
            ++pulses_;
            drawerByPulse_ = true;
        }
        pace_.Moved(Render(event), Clock::now());
    } else if (event.kind == Kind::Cut || event.kind == Kind::LegacyCut) {
        Note("cut not made: the cutter is jammed (autocutter error until DLE ENQ 1/2 or "
             "recover)");
    }
    NoteOnlineChange();
}
// Queues the answers' bytes and traces them: the answer to `event` on its own line, status
// blocks sent on a change as notes.
void Printer::TraceAnswers(const Event* event, const std::vector<Answer>& answers,
                           const std::string& detail, bool ended) {
    std::string note = detail;
    bool answered = false; // the event's line shows its first answer
    std::vector<std::string> blocks;
    const std::string silent = options_.silent ? " (silent: not sent)" : "";
    for (const Answer& answer : answers) {
        // A status block tells whoever is connected now; an answer only the one who asked.
        if (!options_.silent && (answer.automatic || !ended)) {
            answers_ += answer.bytes;
        }
        if (answer.automatic) {
            blocks.push_back("# automatic status back" + AnswerNote(answer) + silent);
        } else if (!answered) {
            note += AnswerNote(answer) + silent;
            answered = true;
            if (ended && !options_.silent) {
                note += " (not sent: sender gone)";
            }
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

// Held data goes on, in order, for as long as the printer stays online and its mechanism free.
void Printer::Release() {
    while (!held_.empty() && model_.TakesPrintData() && !MechanismBusy()) {
        Held held = std::move(held_.front());
        held_.pop_front();
        heldBytes_ -= held.event.bytes.size();
        HeldChanged();
        if (held.endOfStream) {
            --endsHeld_;
            FinishReceipt();
        } else {
            Process(held.event, endsHeld_ > 0);
        }
    }
}

void Printer::DropHeld() {
    if (heldBytes_ > 0) {
        Note("buffers cleared: " + std::to_string(heldBytes_) + " bytes waiting were dropped");
    }
    std::erase_if(held_, [](const Held& held) { return !held.endOfStream; });
    heldBytes_ = 0;
    HeldChanged();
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
    if (control == Control::DrawerOpen || control == Control::DrawerClosed) {
        drawerByPulse_ = false;
    }
    Note("state: " + DescribePhysical(model_.State()));
    NoteOnlineChange();
    Release();
    AfterChange();
}

Bytes Printer::TakeAnswers() {
    return std::exchange(answers_, Bytes());
}
