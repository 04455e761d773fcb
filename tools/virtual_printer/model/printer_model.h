// SPDX-License-Identifier: MIT
#pragma once

#include "tools/virtual_printer/escpos/command.h"
#include "tools/virtual_printer/model/printer_state.h"
#include "tools/virtual_printer/model/status.h"
#include "tools/virtual_printer/model/stored.h"

#include <vector>

// Everything a printer remembers: its modes (what ESC @ resets), its physical state (paper,
// cover, drawer, cutter), whether it sends Automatic Status Back, the pictures it holds and the
// 2D symbols' settings and data (stored.h). It applies each decoded
// command to that state and builds the answers; it draws nothing and does no I/O.
//
// Answers pile up in order until TakeAnswers(): the answer to a query, and a status block
// whenever the state changes while Automatic Status Back is on (one block per change of the
// block's bytes; GS a 0 and ESC @ stop them). Its caller decides when a command is applied:
// real-time commands (IsRealTime) when they arrive, the others in their turn, and none of
// those while Offline() (see Printer).
class PrinterModel {
public:
    // What applying a command asks of the caller.
    struct Effect {
        bool carryOut = true;      // false: the command did nothing (a cut while jammed)
        bool clearBuffers = false; // drop the data waiting to be printed (DLE ENQ 2, DLE DC4 8)
    };

    explicit PrinterModel(Identity identity, int printWidth = 576, Physical start = {});

    Effect Apply(const Event& event);
    std::vector<Answer> TakeAnswers();

    // The state changes a person makes (standard input, a window's controls).
    void SetPaper(PaperLevel paper);
    void SetCover(bool open);
    void SetDrawer(bool open);
    void JamCutter();
    // The jam cleared: the cutter works again and its error is gone.
    void Recover();
    // The sender went away: Automatic Status Back ends with its connection.
    void EndConnection() { asb_ = 0; }

    const Physical& State() const { return physical_; }
    const Modes& CurrentModes() const { return modes_; }
    const StoredGraphics& Graphics() const { return graphics_; }
    const SymbolSettings& Symbols() const { return symbols_; }
    const Identity& Who() const { return identity_; }
    bool TakesPrintData() const { return !physical_.Offline(); }
    unsigned AsbMask() const { return asb_; }

private:
    Modes DefaultModes() const;
    void ApplyStyle(const Event& event);
    void ApplyLayout(const Event& event);
    void ApplyOther(const Event& event);
    Effect ApplyPrinter(const Event& event);
    // Sends a status block if Automatic Status Back is on and the state has changed.
    void StateChanged();

    Identity identity_;
    int printWidth_;
    Physical physical_;
    Modes modes_;
    StoredGraphics graphics_;
    SymbolSettings symbols_;
    unsigned asb_ = 0;
    Bytes lastBlock_;
    std::vector<Answer> answers_;
};
