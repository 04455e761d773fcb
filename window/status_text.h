// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <optional>

class QFontMetrics;

// What the status line says while a send runs:
//   "Sending to COM1: 120 of 522 writes — waiting for the printer, giving up in 2.4 s"
//   "Cancelling the send to COM1…"
//   "Asking COM1 — waiting for the printer, giving up in 0.4 s"
// A port text too long for `width` is shortened in its middle, so that the count and the time
// left stay readable.
struct SendingState {
    QString port;                      // as the operator typed it
    int writes = 0;                    // pieces written so far
    int totalWrites = 0;               // of the whole action, when it writes more than one
    std::optional<double> secondsLeft; // until the driver call it waits in gives up
    bool cancelling = false;           // the operator cancelled; the send is ending
    bool asking = false;               // a question to the printer, not a send
};
QString ProgressLine(const SendingState& state, const QFontMetrics& metrics, int width);

// Marks each result line with the time of day it came at ("12:04:31  Sent 4 bytes to COM1"),
// and a result that repeats the one before with how often it came in a row ("12:04:40  2×
// Sent 4 bytes to COM1"), so that a repeated send is seen to have happened.
class ResultStamp {
public:
    // `clock`: the time of day as the line is to show it.
    QString Mark(const QString& line, const QString& clock);

private:
    QString last_;
    int repeats_ = 0;
};
