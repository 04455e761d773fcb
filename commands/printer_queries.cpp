// SPDX-License-Identifier: MIT
#include "commands/printer_queries.h"

#include "commands/errors.h"

#include <algorithm>

namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

// Speeds at or above this get the plain reply deadline; below it QueryDeadline adds the time the
// bytes take on the line.
constexpr int kSlowLine = 4800;  // below this speed the bytes themselves take noticeable time
constexpr int kBitsPerByte = 10; // 8 data bits, a start and a stop bit

// After a failed send: each query's deadline, and how quiet the printer must be.
constexpr milliseconds kStallReply{400};
constexpr QueryTiming kStallTiming{kStallReply, 50ms, 100ms, kStallReply};

// The speed search's quiet wait after a silent or garbled rate.
constexpr milliseconds kSearchQuietGap{50};
// These replace the caller's quiet timing during the speed search, so a rate that fails costs at
// most 150 ms of draining.
constexpr milliseconds kSearchQuietMost{150};

// AskStatusBytes stops after the first two of these when neither is answered, so their order
// decides which two are tried.
constexpr Query kStatusQueries[] = {Query::PrinterStatus, Query::OfflineCause, Query::ErrorCause,
                                    Query::RollPaper};
constexpr Query kIdentityQueries[] = {Query::ModelId,     Query::TypeId, Query::VersionId,
                                      Query::Firmware,    Query::Maker,  Query::Model,
                                      Query::SerialNumber};

// Rounds up: 4 bytes at 2400 baud are 40 bits, and (40000 + 2399) / 2400 gives 17 ms. The product
// is taken in 64 bits, and callers pass only positive speeds.
milliseconds LineTime(size_t bytes, int bitsPerSecond) {
    const auto bits = static_cast<int64_t>(bytes) * kBitsPerByte;
    return milliseconds((bits * 1000 + bitsPerSecond - 1) / bitsPerSecond);
}

QueryClock::time_point Earlier(QueryClock::time_point a, QueryClock::time_point b) {
    return std::min(a, b);
}

// Reads and drops what keeps coming until the printer has been silent for a gap.
void WaitUntilQuiet(PrinterLink& link, const QueryTiming& timing, QueryClock::time_point end) {
    // The drain never runs past `end`, and it ends at the first read that brings nothing within
    // one gap.
    const auto most = Earlier(QueryClock::now() + timing.quietMost, end);
    while (link.CanReply() && QueryClock::now() < most) {
        if (link.Read(Earlier(QueryClock::now() + timing.quietGap, most)).empty()) {
            break;
        }
    }
}

void AskStatusBytes(PrinterLink& link, const QueryTiming& timing, StatusReport& report) {
    // There is no overall end, so each query is bounded only by its own deadline.
    const auto far = QueryClock::time_point::max();
    for (const Query query : kStatusQueries) {
        if (!link.CanReply()) {
            break;
        }
        const milliseconds deadline = QueryDeadline(timing, InfoOf(query), report.bitsPerSecond);
        report.asked.push_back(AskOnce(link, query, deadline, far, timing));
        const bool firstTwoSilent =
            report.asked.size() == 2 && !report.asked[0].reply && !report.asked[1].reply;
        if (firstTwoSilent || !report.asked.back().written) {
            break; // a printer that answers neither, or takes nothing, answers nothing
        }
    }
}

bool OfflineOrSilent(const StatusReport& report) {
    const std::optional<int> offline = LevelOf(report, StatusItem::Offline);
    const bool anyReply = std::any_of(report.asked.begin(), report.asked.end(),
                                      [](const Asked& asked) { return asked.reply.has_value(); });
    // True when nothing at all was answered, or when the offline level is present and above 0;
    // either case skips the identity queries.
    return !anyReply || (offline && *offline > 0);
}

// Identity queries wait behind print data, so they are asked only of an idle printer that is
// online; a printer that does not know them leaves them unanswered.
void AskIdentity(PrinterLink& link, const QueryTiming& timing, StatusReport& report) {
    const auto far = QueryClock::time_point::max();
    int silentInARow = 0;
    for (const Query query : kIdentityQueries) {
        if (!link.CanReply() || silentInARow == 2) {
            break;
        }
        const milliseconds deadline = QueryDeadline(timing, InfoOf(query), report.bitsPerSecond);
        report.asked.push_back(AskOnce(link, query, deadline, far, timing));
        // A reply resets the count, so only two silent queries in a row stop the list: after an
        // answered Firmware, a silent Maker and Model leave SerialNumber unasked.
        silentInARow = report.asked.back().reply ? 0 : silentInARow + 1;
    }
}

bool AnswersEveryStatusQuery(PrinterLink& link, const QueryTiming& timing, int rate) {
    // A copy, so the caller's timing keeps its own quiet gap and limit.
    QueryTiming quick = timing;
    quick.quietGap = kSearchQuietGap;
    quick.quietMost = kSearchQuietMost;
    bool first = true;
    for (const Query query : kStatusQueries) {
        const QueryInfo& info = InfoOf(query);
        const milliseconds deadline =
            first ? timing.probe + LineTime(info.bytes.size() + LongestReply(info.shape), rate)
                  : QueryDeadline(timing, info, rate);
        first = false;
        // One unanswered query rejects the rate.
        if (!AskOnce(link, query, deadline, QueryClock::time_point::max(), quick).reply) {
            return false;
        }
    }
    return true;
}

} // namespace

milliseconds QueryDeadline(const QueryTiming& timing, const QueryInfo& query, int bitsPerSecond) {
    if (bitsPerSecond <= 0 || bitsPerSecond >= kSlowLine) {
        return timing.reply;
    }
    // For example, at 2400 baud the reply time grows by the line time of the query and its longest
    // reply, while a speed of 0 gets the reply time alone.
    return timing.reply + LineTime(query.bytes.size() + LongestReply(query.shape), bitsPerSecond);
}

Asked AskOnce(PrinterLink& link, Query query, milliseconds deadline, QueryClock::time_point end,
              const QueryTiming& timing) {
    const QueryInfo& info = InfoOf(query);
    Asked asked{query, std::nullopt, deadline};
    // Dropped first so that bytes left from earlier traffic are not scanned as part of this reply.
    link.DiscardInput();
    // This is the query's own deadline, cut short by `end` when that comes sooner.
    const auto due = Earlier(QueryClock::now() + deadline, end);
    ReplyScanner scanner(info.shape);
    asked.written = link.Write(info.bytes, due);
    if (asked.written) {
        while (!scanner.Complete() && link.CanReply()) {
            const Bytes got = link.Read(due);
            // An empty read before `due` does not end the wait; it goes to the scanner and reading
            // continues.
            if (got.empty() && QueryClock::now() >= due) {
                break;
            }
            scanner.Take(got);
        }
    }
    if (scanner.Complete()) {
        asked.reply = scanner.Reply();
    } else if (link.CanReply()) {
        WaitUntilQuiet(link, timing, end);
        link.DiscardInput();
    }
    return asked;
}

StatusReport AskStatus(PrinterLink& link, const QueryTiming& timing) {
    const auto start = QueryClock::now();
    StatusReport report;
    report.kind = link.LinkKind();
    report.bitsPerSecond = link.BitsPerSecond();
    report.portLines = link.ReadPortLines();
    report.portNames = link.ReadDeviceNames();
    AskStatusBytes(link, timing, report);
    if (!OfflineOrSilent(report)) {
        AskIdentity(link, timing, report);
    }
    // Taken after the queries, as CanReply can turn false once a USB printer has shown it sends
    // nothing back.
    report.canReply = link.CanReply();
    report.took = QueryClock::now() - start;
    return report;
}

const std::vector<int>& SpeedSearchOrder() {
    // Rates are tried in this order, and the search stops at the first one that answers all four
    // status queries.
    static const std::vector<int> order{9600, 19200, 38400, 115200, 57600, 4800,   2400,  110,
                                        300,  600,   1200,  14400,  56000, 128000, 256000};
    return order;
}

SpeedSearch FindSpeed(PrinterLink& link, const QueryTiming& timing) {
    const auto start = QueryClock::now();
    SpeedSearch search;
    for (const int rate : SpeedSearchOrder()) {
        // A speed the driver refuses is skipped and left out of `tried`.
        if (!link.SetLineSpeed(rate)) {
            continue;
        }
        search.tried.push_back(rate);
        if (AnswersEveryStatusQuery(link, timing, rate)) {
            search.bitsPerSecond = rate;
            break;
        }
    }
    search.took = QueryClock::now() - start;
    return search;
}

std::string AskAfterStall(PrinterLink& link, QueryClock::time_point end) {
    StatusReport report;
    report.kind = link.LinkKind();
    report.portLines = link.ReadPortLines();
    // Only these two queries are asked, each with 400 ms capped by `end`; the loop also stops once
    // `end` has passed or a query was not written.
    for (const Query query : {Query::OfflineCause, Query::RollPaper}) {
        if (!link.CanReply() || QueryClock::now() >= end) {
            break;
        }
        report.asked.push_back(AskOnce(link, query, kStallReply, end, kStallTiming));
        if (!report.asked.back().written) {
            break;
        }
    }
    report.canReply = link.CanReply();
    switch (ReadinessOf(report)) {
    case Readiness::NoAnswer:
        return "The printer did not answer when asked what is wrong";
    case Readiness::Ready:
        return "The printer reports nothing wrong with paper, cover or errors";
    case Readiness::NotReady:
        break;
    }
    return "The printer reports: " + StatusSummary(report);
}

std::optional<StatusReport> PrinterQueries::Status() {
    std::optional<StatusReport> report;
    // The report stays empty when the port text names nothing, since Converse then does not run
    // the conversation.
    asker_.Converse([&](PrinterLink& link) { report = AskStatus(link, timing_); });
    return report;
}

std::optional<SpeedSearch> PrinterQueries::FindBaud() {
    std::optional<SpeedSearch> search;
    asker_.Converse([&](PrinterLink& link) {
        // Thrown inside the conversation, this passes out of Converse unchanged, and `search`
        // stays empty.
        if (link.LinkKind() != PrinterLink::Kind::Serial) {
            throw QueryError("Only a serial port has a speed to find");
        }
        search = FindSpeed(link, timing_);
    });
    return search;
}

std::string SpeedSearchLine(const SpeedSearch& search) {
    if (search.bitsPerSecond) {
        return "The printer answers at " + std::to_string(*search.bitsPerSecond) + " baud";
    }
    return "No answer at any speed (the printer may be set to send nothing back, be switched "
           "off, or its cable may lack the line that carries replies)";
}
