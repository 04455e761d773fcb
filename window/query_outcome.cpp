// SPDX-License-Identifier: MIT
#include "window/query_outcome.h"

#include "ports/send_summary.h"

#include <cstdio>

namespace {

// Rounds to one decimal place, so 2.46 gives "2.5 s".
std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

std::string LowerFirst(std::string text) {
    // Only an ASCII capital is lowered, so the line reads on after "PORT: ". For example, "The
    // printer answers…" becomes "the printer answers…".
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') {
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    }
    return text;
}

} // namespace

ActionOutcome StatusOutcome(const StatusReport& report, const PortTarget& target) {
    const std::string summary = StatusSummary(report);
    ActionOutcome outcome;
    outcome.resultLine = "Printer on " + PortShown(target, report.bitsPerSecond) + ": " + summary;
    // When the printer gave no answer, fixed text replaces the summary.
    outcome.report = ReadinessOf(report) == Readiness::NoAnswer ? "No answer from the printer"
                                                                : "The printer reports: " + summary;
    std::string detail = "Port: " + PortShown(target, report.bitsPerSecond);
    // Each status line goes on its own line under the port line.
    for (const std::string& line : StatusLines(report)) {
        detail += "\n" + line;
    }
    outcome.reportDetail = detail;
    return outcome;
}

ActionOutcome SpeedSearchOutcome(const SpeedSearch& search, const PortTarget& target) {
    ActionOutcome outcome;
    const std::string line = SpeedSearchLine(search);
    outcome.resultLine = PortShown(target, 0) + ": " + LowerFirst(line);
    outcome.report = line;
    std::string tried;
    // The rates are joined with ", ", so {9600, 19200} gives "9600, 19200".
    for (const int rate : search.tried) {
        tried += (tried.empty() ? "" : ", ") + std::to_string(rate);
    }
    outcome.reportDetail = "Port: " + PortShown(target, 0) + "\nTried: " + tried + " baud\nTook " +
                           Seconds(search.took.count());
    // foundBaud is set only when the search found a rate; otherwise it keeps its default.
    if (search.bitsPerSecond) {
        outcome.foundBaud = std::to_string(*search.bitsPerSecond);
    }
    return outcome;
}
