// SPDX-License-Identifier: MIT
#pragma once

#include "commands/bytes.h"
#include "tools/virtual_printer/escpos/command.h"
#include "tools/virtual_printer/model/printer_state.h"

#include <optional>
#include <string>

// Bytes the printer sends back, and what they say in words ("paper present").
struct Answer {
    Bytes bytes;
    std::string words;
    bool automatic = false; // an Automatic Status Back block sent on a change, not an answer
};

// Every answer is built here from the physical state and the identity, with the bit layouts
// printers use:
//  - DLE EOT n (n 1-4): one byte 0xx1xx10 (0x12 when all is well); bit 2 drawer open / cover
//    open / - / paper near its end (with bit 3); bit 3 offline / - / autocutter error; bit 5
//    waiting for online recovery / stopped by paper end / - / paper end (with bit 6); bit 6
//    - / an error occurred / - / (paper end);
//  - GS r 1/49: paper sensors (bits 0+1 near end, 2+3 end); GS r 2/50: drawer (bit 0);
//  - GS I 1-3/49-51: model, type and version ID bytes; 65-69: 5F, the firmware, maker, model,
//    serial number or fonts in ASCII, 00;
//  - GS a n (n not 0): the 4-byte status block (see AsbBlock).
// Returns nothing for a command that gets no answer (other kinds, other n).
std::optional<Answer> AnswerTo(const Event& query, const Physical& physical,
                               const Identity& identity);

// The Automatic Status Back block: 0xx1xx00 with bit 2 drawer open, 3 offline, 5 cover open,
// 6 FEED pressed; then bit 0 waiting for recovery, 2 mechanical, 3 autocutter, 5
// unrecoverable, 6 automatically recoverable error; then bits 0+1 paper near its end, 2+3
// paper end; then 0.
Answer AsbBlock(const Physical& physical);
