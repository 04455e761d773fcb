// SPDX-License-Identifier: MIT
#pragma once

#include "tools/virtual_printer/model/controls.h"

// The window's controls, one row a choice: its group, its label (with the accelerator after
// '&', each letter once in the window), the control it posts when chosen, and whether it is
// the printer's state now. Choosing the cutter's "ok" clears a jam, as `recover` does.
struct StateChoice {
    const char* group;
    const char* label;
    Control control;
    bool (*current)(const Physical& physical);
};

inline constexpr StateChoice kStateChoices[] = {
    {"Paper", "o&k", Control::PaperOk, [](const Physical& p) { return p.paper == PaperLevel::Ok; }},
    {"Paper", "&near its end", Control::PaperLow,
     [](const Physical& p) { return p.paper == PaperLevel::Low; }},
    {"Paper", "o&ut", Control::PaperOut,
     [](const Physical& p) { return p.paper == PaperLevel::Out; }},
    {"Cover", "&closed", Control::CoverClosed, [](const Physical& p) { return !p.coverOpen; }},
    {"Cover", "op&en", Control::CoverOpen, [](const Physical& p) { return p.coverOpen; }},
    {"Drawer", "c&losed", Control::DrawerClosed, [](const Physical& p) { return !p.drawerOpen; }},
    {"Drawer", "o&pen", Control::DrawerOpen, [](const Physical& p) { return p.drawerOpen; }},
    {"Cutter", "&ok", Control::Recover,
     [](const Physical& p) { return !p.cutterJammed && !p.cutterError; }},
    {"Cutter", "&jammed", Control::CutterJam,
     [](const Physical& p) { return p.cutterJammed || p.cutterError; }},
};

// The button that clears the cutter's jam and error.
inline constexpr const char* kRecoverLabel = "&Recover";
