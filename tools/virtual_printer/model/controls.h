// SPDX-License-Identifier: MIT
#pragma once

#include "tools/virtual_printer/model/printer_model.h"

#include <optional>
#include <string>
#include <string_view>

// What a person can do to the printer while it runs: the words typed on standard input (and
// the controls of a window).
enum class Control {
    PaperOut,
    PaperLow,
    PaperOk,
    CoverOpen,
    CoverClosed,
    DrawerOpen,
    DrawerClosed,
    CutterJam,
    Recover,
    Status
};

struct ControlWords {
    const char* words;
    Control control;
    const char* what; // for --help
};

inline constexpr ControlWords kControls[] = {
    {"paper out", Control::PaperOut, "the roll has run out"},
    {"paper low", Control::PaperLow, "the roll is near its end"},
    {"paper ok", Control::PaperOk, "a new roll"},
    {"cover open", Control::CoverOpen, "open the cover"},
    {"cover closed", Control::CoverClosed, "close it"},
    {"drawer open", Control::DrawerOpen, "the cash drawer is open"},
    {"drawer closed", Control::DrawerClosed, "close it"},
    {"cutter jam", Control::CutterJam, "the cutter jams: the next cut fails"},
    {"recover", Control::Recover, "clear the jam and its error"},
    {"status", Control::Status, "print the state"},
};

// The control a line names: exactly its words, with blanks (and a carriage return) around them
// ignored.
std::optional<Control> ParseControl(std::string_view line);

// "paper out, paper low, ..., status"
std::string ControlList();

// Changes the model's state as `control` says (Status changes nothing).
void ApplyControl(PrinterModel& model, Control control);
