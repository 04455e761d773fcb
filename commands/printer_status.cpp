// SPDX-License-Identifier: MIT
#include "commands/printer_status.h"

#include <algorithm>
#include <cstdio>

namespace {

// Where a bit comes from: a status reply or a port's status lines.
enum class Source { Reply1, Reply2, Reply3, Reply4, UsbLines, ParallelLines };

// A row that gives kNoInfo for the state it finds leaves the item's level unchanged; for example,
// Paper's DLE EOT 2 row says nothing when its bit is clear, so DLE EOT 4 can still report the
// paper near its end.
constexpr int kNoInfo = -1; // the bit says nothing about the item in this state

// One bit's meaning. When the source's byte has any bit of mask set, the item is at levelWhenSet,
// otherwise at levelWhenClear. With a two-bit mask such as 0x0C, either bit alone counts as set,
// because the test is only whether `bits & mask` is nonzero.
struct BitRow {
    Source source;
    uint8_t mask;
    StatusItem item;
    int levelWhenSet;
    int levelWhenClear;
};

// Every bit printer-test reads, with the item it tells. A USB port's status byte and a
// parallel port's status register: 0x20 paper out, 0x10 selected, 0x08 no error; the parallel
// register's 0x80 is high while the printer is not busy.
constexpr BitRow kBits[] = {
    {Source::Reply1, 0x04, StatusItem::DrawerPin3, 1, 0},
    {Source::Reply1, 0x08, StatusItem::Offline, 1, 0},
    {Source::Reply1, 0x20, StatusItem::WaitingForRecovery, 1, 0},
    {Source::Reply1, 0x40, StatusItem::FeedButton, 1, 0},
    {Source::Reply2, 0x04, StatusItem::Cover, 1, 0},
    {Source::Reply2, 0x08, StatusItem::PaperFeeding, 1, 0},
    {Source::Reply2, 0x20, StatusItem::Paper, 2, kNoInfo},
    {Source::Reply2, 0x40, StatusItem::ErrorOccurred, 1, 0},
    {Source::Reply3, 0x04, StatusItem::RecoverableError, 1, 0},
    {Source::Reply3, 0x08, StatusItem::CutterError, 1, 0},
    {Source::Reply3, 0x20, StatusItem::UnrecoverableError, 1, 0},
    {Source::Reply3, 0x40, StatusItem::AutoRecoverableError, 1, 0},
    {Source::Reply4, 0x0C, StatusItem::Paper, 1, 0},
    {Source::Reply4, 0x60, StatusItem::Paper, 2, 0},
    {Source::UsbLines, 0x20, StatusItem::Paper, 2, 0},
    {Source::UsbLines, 0x10, StatusItem::Offline, 0, 1},
    {Source::UsbLines, 0x08, StatusItem::ErrorOccurred, 0, 1},
    {Source::ParallelLines, 0x20, StatusItem::Paper, 2, 0},
    {Source::ParallelLines, 0x10, StatusItem::Offline, 0, 1},
    {Source::ParallelLines, 0x08, StatusItem::ErrorOccurred, 0, 1},
    {Source::ParallelLines, 0x80, StatusItem::Busy, 0, 1},
};

// All entries are nullptr, which ItemWords reads as true/false JSON values.
constexpr std::array<const char*, 3> kBool{nullptr, nullptr, nullptr};

// The byte a source gave, if it gave one.
std::optional<uint8_t> BitsFrom(const StatusReport& report, Source source) {
    switch (source) {
    case Source::UsbLines:
    case Source::ParallelLines: {
        // Port lines serve only the rows of their own kind, so a USB byte never answers a
        // ParallelLines row.
        const auto kind =
            source == Source::UsbLines ? PortLines::Kind::Usb : PortLines::Kind::Parallel;
        if (report.portLines && report.portLines->kind == kind) {
            return report.portLines->bits;
        }
        return std::nullopt;
    }
    default: {
        // Reply1 to Reply4 sit at the same positions as Query::PrinterStatus to Query::RollPaper,
        // so this cast maps Reply1 to DLE EOT 1. Reordering either enum breaks the mapping.
        const auto query = static_cast<Query>(static_cast<int>(source));
        const std::optional<Bytes> reply = report.ReplyTo(query);
        // A missing reply or one that is not exactly one byte tells nothing about any bit.
        if (!reply || reply->size() != 1) {
            return std::nullopt;
        }
        return static_cast<uint8_t>(reply->front());
    }
    }
}

// Whether the source can say anything on this kind of port: a parallel port gives no replies.
bool SourceApplies(const StatusReport& report, Source source) {
    switch (source) {
    case Source::UsbLines:
    case Source::ParallelLines:
        return BitsFrom(report, source).has_value();
    default:
        // Reply sources count on every port except a parallel one, even when the query got no
        // reply, so their items show as "not reported" instead of being left out.
        return !report.portLines || report.portLines->kind != PortLines::Kind::Parallel;
    }
}

// Decides whether StatusLines shows an item at all. On a parallel port, Cover comes only from DLE
// EOT 2 and is omitted, while Paper is still shown through the parallel lines.
bool ItemApplies(const StatusReport& report, StatusItem item) {
    return std::any_of(std::begin(kBits), std::end(kBits), [&](const BitRow& row) {
        return row.item == item && SourceApplies(report, row.source);
    });
}

std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    std::string shown = text;
    shown.erase(shown.find_last_not_of('0') + 1);
    if (shown.back() == '.') {
        shown.pop_back();
    }
    return shown + " s";
}

// The separator goes before every part except while nothing has been joined yet, so an empty first
// part leaves the second without a separator.
std::string Join(const std::vector<std::string>& parts, const char* separator) {
    std::string joined;
    for (const std::string& part : parts) {
        joined += (joined.empty() ? "" : separator) + part;
    }
    return joined;
}

std::string HexByte(uint8_t byte) {
    return HexBytes(Bytes(1, static_cast<char>(byte)));
}

// The identity item by item; why it was not asked, where that is known.
std::vector<std::string> IdentityLines(const StatusReport& report) {
    // Each missing field prints as "not reported", so every identity line is always present.
    const Identity identity = IdentityOf(report);
    const auto named = [](const std::optional<std::string>& value) {
        return value ? *value : std::string("not reported");
    };
    const auto id = [](const std::optional<uint8_t>& value) {
        return value ? HexByte(*value) : std::string("not reported");
    };
    std::vector<std::string> lines;
    const std::optional<int> offline = LevelOf(report, StatusItem::Offline);
    // The note appears only when GS I 1 was never asked and the printer reported itself offline; a
    // query that was asked but went unanswered does not trigger it.
    if (report.Find(Query::ModelId) == nullptr && offline && *offline > 0) {
        lines.emplace_back("Identity: not asked while the printer is offline");
    }
    // Empty when there is no type ID; otherwise the type ID line is extended by the autocutter
    // flag IdentityOf derived.
    const char* cutter = !identity.autocutter   ? ""
                         : *identity.autocutter ? " (with autocutter)"
                                                : " (no autocutter)";
    lines.push_back("Maker: " + named(identity.maker));
    lines.push_back("Model: " + named(identity.model));
    lines.push_back("Firmware: " + named(identity.firmware));
    lines.push_back("Serial number: " + named(identity.serialNumber));
    lines.push_back("Model ID: " + id(identity.modelId));
    lines.push_back("Type ID: " + id(identity.typeId) + cutter);
    lines.push_back("Version ID: " + id(identity.versionId));
    return lines;
}

} // namespace

// Returns the first entry for the query; any later entry for the same query is never seen.
const Asked* StatusReport::Find(Query query) const {
    for (const Asked& entry : asked) {
        if (entry.query == query) {
            return &entry;
        }
    }
    return nullptr;
}

// Gives nullopt both for a query never asked and for one asked without a reply.
std::optional<Bytes> StatusReport::ReplyTo(Query query) const {
    const Asked* entry = Find(query);
    return entry != nullptr ? entry->reply : std::nullopt;
}

// StatusSummary, StatusLines and ReadinessOf walk this table in order, so it fixes the order of
// lines and phrases. faultFrom 0 means the item never makes the printer not ready. Paper's 2 keeps
// a printer with paper near its end ready while still naming that in the summary. Each item's
// highest level in kBits has a words entry: Paper reaches 2, every other item 1.
const std::array<ItemWords, kStatusItemCount>& ItemTable() {
    static const std::array<ItemWords, kStatusItemCount> table{{
        {StatusItem::Paper,
         "paper",
         "Paper",
         {"present", "near its end", "out"},
         {nullptr, "paper near its end", "out of paper"},
         {"present", "near end", "out"},
         2},
        {StatusItem::Cover,
         "cover",
         "Cover",
         {"closed", "open"},
         {nullptr, "cover open"},
         {"closed", "open"},
         1},
        {StatusItem::Offline,
         "offline",
         "Online",
         {"online", "offline"},
         {nullptr, "offline"},
         kBool,
         1},
        {StatusItem::WaitingForRecovery,
         "waiting_for_recovery",
         "Recovery",
         {"not waiting", "waiting for recovery (press FEED)"},
         {nullptr, "waiting for recovery (press FEED)"},
         kBool,
         1},
        {StatusItem::CutterError,
         "cutter_error",
         "Cutter",
         {"no error", "cutter error"},
         {nullptr, "cutter error"},
         kBool,
         1},
        {StatusItem::UnrecoverableError,
         "unrecoverable_error",
         "Unrecoverable error",
         {"none", "unrecoverable error"},
         {nullptr, "unrecoverable error"},
         kBool,
         1},
        {StatusItem::RecoverableError,
         "recoverable_error",
         "Mechanical error",
         {"none", "mechanical error (recoverable)"},
         {nullptr, "mechanical error"},
         kBool,
         1},
        {StatusItem::AutoRecoverableError,
         "auto_recoverable_error",
         "Self-clearing error",
         {"none", "error that clears by itself (e.g. head too hot)"},
         {nullptr, "error that clears by itself (e.g. head too hot)"},
         kBool,
         1},
        {StatusItem::ErrorOccurred,
         "error",
         "Error",
         {"none", "an error occurred"},
         {nullptr, "an error occurred"},
         kBool,
         1},
        {StatusItem::DrawerPin3,
         "drawer_pin3",
         "Drawer sensor",
         {"low", "high (\"open\" on most drawers)"},
         {nullptr, nullptr},
         {"low", "high"},
         0},
        {StatusItem::FeedButton,
         "feed_button",
         "FEED button",
         {"not pressed", "pressed"},
         {nullptr, nullptr},
         kBool,
         0},
        {StatusItem::PaperFeeding,
         "paper_feeding",
         "Paper feed",
         {"idle", "paper being fed by the FEED button"},
         {nullptr, nullptr},
         kBool,
         0},
        {StatusItem::Busy, "busy", "Busy", {"no", "busy"}, {nullptr, nullptr}, kBool, 0},
    }};
    return table;
}

// Takes the highest level any row tells. For example, DLE EOT 4 with 0x0C set gives 1, and DLE EOT
// 2 with 0x20 set gives 2, so Paper reads 2 ("out"). If every row gives kNoInfo, the result stays
// nullopt.
std::optional<int> LevelOf(const StatusReport& report, StatusItem item) {
    std::optional<int> level;
    for (const BitRow& row : kBits) {
        if (row.item != item) {
            continue;
        }
        const std::optional<uint8_t> bits = BitsFrom(report, row.source);
        const int told = !bits                ? kNoInfo
                         : (*bits & row.mask) ? row.levelWhenSet
                                              : row.levelWhenClear;
        if (told != kNoInfo) {
            // value_or(0) cannot raise a told level, because every level in kBits is at least 0.
            level = std::max(level.value_or(0), told);
        }
    }
    return level;
}

Readiness ReadinessOf(const StatusReport& report) {
    // Only port lines or a DLE EOT reply count as an answer; identity replies alone leave the
    // report at NoAnswer.
    bool answered = report.portLines.has_value();
    for (Query query :
         {Query::PrinterStatus, Query::OfflineCause, Query::ErrorCause, Query::RollPaper}) {
        answered = answered || report.ReplyTo(query).has_value();
    }
    if (!answered) {
        return Readiness::NoAnswer;
    }
    for (const ItemWords& words : ItemTable()) {
        const std::optional<int> level = LevelOf(report, words.item);
        // The first item at or above its faultFrom decides NotReady; items with faultFrom 0 are
        // never checked.
        if (words.faultFrom > 0 && level && *level >= words.faultFrom) {
            return Readiness::NotReady;
        }
    }
    return Readiness::Ready;
}

Identity IdentityOf(const StatusReport& report) {
    Identity identity;
    const auto text = [&](Query query) -> std::optional<std::string> {
        const std::optional<Bytes> reply = report.ReplyTo(query);
        // TextOfReply returns a view into the local reply, so it is copied into a std::string here
        // before the reply goes out of scope. An unframed text becomes an empty string, not
        // nullopt.
        return reply ? std::optional<std::string>(TextOfReply(*reply)) : std::nullopt;
    };
    const auto byte = [&](Query query) -> std::optional<uint8_t> {
        const std::optional<Bytes> reply = report.ReplyTo(query);
        return reply && reply->size() == 1 ? std::optional<uint8_t>(reply->front()) : std::nullopt;
    };
    identity.firmware = text(Query::Firmware);
    identity.maker = text(Query::Maker);
    identity.model = text(Query::Model);
    identity.serialNumber = text(Query::SerialNumber);
    // The port's names fill in only a maker or model the printer did not reply with; an empty port
    // name is ignored.
    if (report.portNames) {
        if (!identity.maker && !report.portNames->maker.empty()) {
            identity.maker = report.portNames->maker;
        }
        if (!identity.model && !report.portNames->model.empty()) {
            identity.model = report.portNames->model;
        }
    }
    identity.modelId = byte(Query::ModelId);
    identity.typeId = byte(Query::TypeId);
    identity.versionId = byte(Query::VersionId);
    // autocutter stays nullopt without a one-byte type ID; otherwise it is set from bit 0x02 of
    // that byte.
    if (identity.typeId) {
        identity.autocutter = (*identity.typeId & 0x02) != 0;
    }
    return identity;
}

std::string StatusSummary(const StatusReport& report) {
    const Readiness readiness = ReadinessOf(report);
    if (readiness == Readiness::NoAnswer) {
        return "no answer";
    }
    std::vector<std::string> phrases;
    for (const ItemWords& words : ItemTable()) {
        const std::optional<int> level = LevelOf(report, words.item);
        // A nullptr summary entry keeps that level out of the summary, as for the normal level 0
        // of each item.
        if (level && words.summary.at(static_cast<size_t>(*level)) != nullptr) {
            phrases.emplace_back(words.summary.at(static_cast<size_t>(*level)));
        }
    }
    if (readiness == Readiness::Ready) {
        // "ready" goes first, so a ready printer with paper near its end reads "ready, paper near
        // its end". A not-ready printer lists only its phrases, such as "out of paper, cover
        // open".
        phrases.insert(phrases.begin(), "ready");
    }
    return Join(phrases, ", ");
}

std::string NoAnswerReasons(const StatusReport& report) {
    // Checked before the port kind, because a port that carries nothing back explains the silence
    // on any kind of link.
    if (!report.canReply) {
        return "nothing comes back from this port: a file, a FIFO or a printer connected one "
               "way only cannot answer";
    }
    switch (report.kind) {
    case PrinterLink::Kind::Serial:
        return "the printer may listen at another speed (Find looks for it), may be set to send "
               "nothing back, or its cable may lack the line that carries replies";
    case PrinterLink::Kind::Network:
        return "the printer may send nothing back over the network (some answer only on a "
               "status port of their own), or it may be serving another connection";
    // Device falls through to the general reason after the switch.
    case PrinterLink::Kind::Device:
        break;
    }
    return "the printer may send nothing back over this connection, or its interface may not "
           "pass replies on";
}

std::vector<std::string> StatusLines(const StatusReport& report) {
    std::vector<std::string> lines;
    const Readiness readiness = ReadinessOf(report);
    const std::string summary = StatusSummary(report);
    // On NoAnswer the summary computed above is not used; the reasons for the silence take its
    // place.
    if (readiness == Readiness::NoAnswer) {
        lines.push_back("Status: no answer (" + NoAnswerReasons(report) + ")");
    } else {
        lines.push_back(readiness == Readiness::Ready ? "Status: " + summary
                                                      : "Status: not ready (" + summary + ")");
    }
    for (const ItemWords& words : ItemTable()) {
        // Items no source can tell on this port are left out; items that could be told but were
        // not are shown as "not reported".
        if (!ItemApplies(report, words.item)) {
            continue;
        }
        const std::optional<int> level = LevelOf(report, words.item);
        lines.push_back(std::string(words.label) + ": " +
                        (level ? words.words.at(static_cast<size_t>(*level)) : "not reported"));
    }
    const std::vector<std::string> identity = IdentityLines(report);
    lines.insert(lines.end(), identity.begin(), identity.end());
    const std::vector<std::string> asked = AskedLines(report);
    lines.insert(lines.end(), asked.begin(), asked.end());
    return lines;
}

std::vector<std::string> AskedLines(const StatusReport& report) {
    std::vector<std::string> lines;
    // Port lines come before the queries, followed by each query in the order it was asked.
    if (report.portLines) {
        lines.push_back(std::string(report.portLines->kind == PortLines::Kind::Usb
                                        ? "USB port status: "
                                        : "Parallel port status: ") +
                        HexByte(report.portLines->bits));
    }
    for (const Asked& entry : report.asked) {
        std::string answer;
        if (entry.reply) {
            answer = HexBytes(*entry.reply);
        } else if (!report.canReply) {
            answer = "no reply (nothing comes back from this port)";
        } else {
            // The deadline is shown in seconds; for example, 500 ms gives "no reply within 0.5 s".
            answer =
                "no reply within " + Seconds(std::chrono::duration<double>(entry.deadline).count());
        }
        lines.push_back(std::string(InfoOf(entry.query).name) + ": " + answer);
    }
    lines.push_back("Took " + Seconds(report.took.count()));
    return lines;
}

// Writes the high nibble then the low nibble, with a space between bytes: 0x5F gives "5F". Empty
// input gives an empty string.
std::string HexBytes(const Bytes& bytes) {
    static const char* const digits = "0123456789ABCDEF";
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<uint8_t>(c);
        text += text.empty() ? "" : " ";
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}
