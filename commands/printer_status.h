// SPDX-License-Identifier: MIT
#pragma once

#include "commands/printer_link.h"
#include "commands/status_replies.h"

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

// What a printer told printer-test, and that told in words.

// One question and what came back.
struct Asked {
    Query query;
    std::optional<Bytes> reply; // nullopt: no reply by its deadline
    std::chrono::milliseconds deadline{0};
    bool written = true; // false: the printer did not even take the query
};

// Everything one status enquiry learned.
struct StatusReport {
    PrinterLink::Kind kind = PrinterLink::Kind::Serial;
    int bitsPerSecond = 0;                // the serial line's speed; 0 for other ports
    bool canReply = true;                 // false: the port carries nothing back
    std::optional<PortLines> portLines;   // the port's own status lines
    std::optional<DeviceNames> portNames; // maker and model the port reports
    std::vector<Asked> asked;             // in the order asked
    std::chrono::duration<double> took{0};

    const Asked* Find(Query query) const;
    std::optional<Bytes> ReplyTo(Query query) const;
};

// The items of a printer's state, each told from one or more reply bits or status lines.
enum class StatusItem {
    Paper,
    Cover,
    Offline,
    WaitingForRecovery,
    CutterError,
    UnrecoverableError,
    RecoverableError,
    AutoRecoverableError,
    ErrorOccurred,
    DrawerPin3,
    FeedButton,
    PaperFeeding,
    Busy,
};
inline constexpr size_t kStatusItemCount = 13;

// How an item is shown: a line in words, a phrase for the summary, a JSON value. Levels count
// up from the normal state (level 0).
struct ItemWords {
    StatusItem item;
    const char* jsonKey;
    const char* label;                     // "Paper"
    std::array<const char*, 3> words;      // by level: "present", "near its end", "out"
    std::array<const char*, 3> summary;    // by level; nullptr: not named in the summary
    std::array<const char*, 3> jsonValues; // by level; all nullptr: true/false
    int faultFrom;                         // the level from which the printer is not ready
};

// Every item, in the order the lines show them.
const std::array<ItemWords, kStatusItemCount>& ItemTable();

// The item's level, or nullopt when nothing the printer said tells it ("not reported").
std::optional<int> LevelOf(const StatusReport& report, StatusItem item);

enum class Readiness { Ready, NotReady, NoAnswer };
Readiness ReadinessOf(const StatusReport& report);

// Who the printer is: from its replies, else from what the port reports.
struct Identity {
    std::optional<std::string> maker, model, firmware, serialNumber;
    std::optional<uint8_t> modelId, typeId, versionId;
    std::optional<bool> autocutter; // from the type ID
};
Identity IdentityOf(const StatusReport& report);

// "ready", "ready, paper near its end", "out of paper, cover open", "no answer".
std::string StatusSummary(const StatusReport& report);
// Why a printer may answer nothing, for the kind of port asked.
std::string NoAnswerReasons(const StatusReport& report);
// The whole answer, one line per item: the state, every item ("not reported" where the
// printer did not say), the identity, what was asked and how long it took.
std::vector<std::string> StatusLines(const StatusReport& report);
// The part of StatusLines from the questions on: "DLE EOT 1: 16", "GS I 68: no reply within
// 0.5 s", "Took 0.42 s".
std::vector<std::string> AskedLines(const StatusReport& report);

// "16", "5F 54 4D 00": bytes as hex pairs.
std::string HexBytes(const Bytes& bytes);
