// SPDX-License-Identifier: MIT
#include "tools/virtual_printer/model/controls.h"

std::optional<Control> ParseControl(std::string_view line) {
    const size_t first = line.find_first_not_of(" \t\r");
    // An empty line, or one made only of blanks, names no control.
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    // The length runs from the first to the last non-blank: "  status\r" has first 2 and last 7,
    // which leaves the 6 letters "status".
    line = line.substr(first, line.find_last_not_of(" \t\r") + 1 - first);
    for (const ControlWords& entry : kControls) {
        // The match is exact and case-sensitive, so "Paper out" or "paper  out" with two spaces
        // names nothing.
        if (line == entry.words) {
            return entry.control;
        }
    }
    return std::nullopt;
}

std::string ControlList() {
    std::string list;
    for (const ControlWords& entry : kControls) {
        // A separator goes only between entries, never before the first.
        list += (list.empty() ? "" : ", ") + std::string(entry.words);
    }
    return list;
}

void ApplyControl(PrinterModel& model, Control control) {
    switch (control) {
    case Control::PaperOut:
        return model.SetPaper(PaperLevel::Out);
    case Control::PaperLow:
        return model.SetPaper(PaperLevel::Low);
    case Control::PaperOk:
        return model.SetPaper(PaperLevel::Ok);
    case Control::CoverOpen:
        return model.SetCover(true);
    case Control::CoverClosed:
        return model.SetCover(false);
    case Control::DrawerOpen:
        return model.SetDrawer(true);
    case Control::DrawerClosed:
        return model.SetDrawer(false);
    case Control::CutterJam:
        return model.JamCutter();
    case Control::Recover:
        return model.Recover();
    // Status leaves the model as it is; every enumerator has a case, so there is no default.
    case Control::Status:
        return;
    }
}
