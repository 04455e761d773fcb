// SPDX-License-Identifier: MIT
#include "window/status_text.h"

#include <QFontMetrics>

#include <algorithm>

QString ProgressLine(const SendingState& state, const QFontMetrics& metrics, int width) {
    // Cancelling decides the wording first; asking then tells a question apart from a send.
    QString before = state.cancelling ? (state.asking ? "Cancelling the question to "
                                                      : "Cancelling the send to ")
                     : state.asking   ? "Asking "
                                      : "Sending to ";
    QString after;
    if (state.cancelling) {
        after = QString::fromUtf8("\u2026");
    } else {
        // The count shows only after the first write, and only for an action with more than one
        // write.
        if (state.writes > 1 && state.totalWrites > 1) {
            after += QString(": %1 of %2 writes").arg(state.writes).arg(state.totalWrites);
        }
        if (state.secondsLeft) {
            after += QString::fromUtf8(" \u2014 waiting for the printer, giving up in %1 s")
                         .arg(std::max(*state.secondsLeft, 0.0), 0, 'f', 1);
        }
    }
    // The port gets whatever width remains. For example, width 400 with 300 used leaves 100 px,
    // and the port is elided in its middle to fit; a negative room becomes 0.
    const int room = width - metrics.horizontalAdvance(before + after);
    return before + metrics.elidedText(state.port, Qt::ElideMiddle, std::max(room, 0)) + after;
}

QString ResultStamp::Mark(const QString& line, const QString& clock) {
    // Consecutive equal lines count up and a different line resets the count to 1. For "A", "A",
    // "B" the counts are 1, 2, 1, so only the second "A" gets "2× ".
    repeats_ = line == last_ ? repeats_ + 1 : 1;
    last_ = line;
    const QString count = repeats_ > 1 ? QString::fromUtf8("%1\u00d7 ").arg(repeats_) : QString();
    return clock + "  " + count + line;
}
