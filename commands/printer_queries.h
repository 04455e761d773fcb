// SPDX-License-Identifier: MIT
#pragma once

#include "commands/printer_link.h"
#include "commands/printer_status.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// Asking a printer: its status, who it is, the speed it listens at, and why it took nothing.
// Only real-time status queries and identity queries are sent; nothing that prints or moves.

struct QueryTiming {
    // Each query's deadline; below 4800 baud the time its bytes take on the line is added.
    std::chrono::milliseconds reply{500};
    // After a query left unanswered: wait until the printer has been silent this long, but
    // no longer than quietMost, then drop what came, so that a late reply is never taken for
    // the next query's.
    std::chrono::milliseconds quietGap{100};
    std::chrono::milliseconds quietMost{300};
    // The speed search's first query at each rate (a printer at that speed answers at once).
    std::chrono::milliseconds probe{150};
};

// How long `query` may take at `bitsPerSecond` (0: a port without a line speed).
std::chrono::milliseconds QueryDeadline(const QueryTiming& timing, const QueryInfo& query,
                                        int bitsPerSecond);

// Asks one query: drops the waiting input, writes the query and reads until its reply or its
// deadline (never past `end`). Without a reply, a quiet wait and a second drop follow.
Asked AskOnce(PrinterLink& link, Query query, std::chrono::milliseconds deadline,
              QueryClock::time_point end, const QueryTiming& timing);

// The port's own status lines, then DLE EOT 1-4 (the last two are not asked when the first
// two go unanswered), then, on a printer that answered and is online, its identity (stopped
// after two identity queries in a row go unanswered).
StatusReport AskStatus(PrinterLink& link, const QueryTiming& timing = {});

struct SpeedSearch {
    std::optional<int> bitsPerSecond; // the first speed that gave four valid replies
    std::vector<int> tried;           // the speeds tried, in order
    std::chrono::duration<double> took{0};
};

// 9600, 19200, 38400, 115200, 57600, 4800, 2400, then every other speed the baud box knows.
const std::vector<int>& SpeedSearchOrder();

// Tries each speed of SpeedSearchOrder in turn: DLE EOT 1-4 must all be answered.
SpeedSearch FindSpeed(PrinterLink& link, const QueryTiming& timing = {});

// What the printer says after a send it took nothing of, asked on that send's link by `end`:
// the port's status lines, DLE EOT 2 and DLE EOT 4 (real-time: answered even while offline).
// One sentence: "The printer reports: out of paper".
std::string AskAfterStall(PrinterLink& link, QueryClock::time_point end);

// The actions that ask, run on the port the operator inputs name.
class PrinterQueries {
public:
    explicit PrinterQueries(PortAsker& asker, QueryTiming timing = {})
        : asker_(asker), timing_(timing) {}

    // nullopt when the port text named nothing (the notice was shown instead).
    std::optional<StatusReport> Status();
    // Throws ActionError when the port is no serial port.
    std::optional<SpeedSearch> FindBaud();

private:
    PortAsker& asker_;
    QueryTiming timing_;
};

// "The printer answers at 19200 baud", "No answer at any speed (...)".
std::string SpeedSearchLine(const SpeedSearch& search);
