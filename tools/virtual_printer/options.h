// SPDX-License-Identifier: MIT
#pragma once

#include "tools/virtual_printer/model/printer_state.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// How the virtual printer is to run, from its command line.
struct Options {
    std::string link;   // --link PATH: the pseudo-terminal's link
    std::string listen; // --listen [ADDRESS:]PORT: raw TCP instead (exactly one of the two)
    bool trace = false;
    std::string raw;
    std::string png;
    bool holdXoff = false;
    long long hangupAfter = -1; // -1: never
    bool talkBack = false;      // accepted as before; the printer answers queries anyway
    bool silent = false;        // --silent: a printer that sends nothing back
    int previewLimit = 10000;   // the longest preview, in dots
    bool window = false;        // --window: the roll and the controls in a window
    size_t buffer = 4096;       // --buffer BYTES: the receive buffer
    int speed = 0;              // --speed MM_PER_S: the printing speed; 0 prints at once
    int paperWidth = 80;        // --paper-width: 80 or 58 mm
    Physical start;             // --paper, --cover, --drawer, --cutter
    Identity identity;          // --maker, --model, --serial, --firmware
};

// What the command line comes to: either options to run with, or a message to print and the
// status to exit with (0 for --help and --version on standard output, 2 for a usage error on
// standard error).
struct ParseOutcome {
    std::optional<Options> options;
    int status = 0;
    bool toStdout = false;
    std::string message;
};

// `args` without the program's name. Accepts "--option VALUE" and "--option=VALUE".
ParseOutcome ParseOptions(const std::vector<std::string>& args);

// A whole number in decimal digits only (no sign, no blanks) within [low, high].
std::optional<long long> ParseCount(const std::string& text, long long low, long long high);

extern const char* const kUsage;
