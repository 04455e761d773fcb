// SPDX-License-Identifier: MIT
#include "cli/query_command.h"

#include "cli/json_text.h"
#include "commands/errors.h"
#include "commands/failure_text.h"
#include "commands/printer_queries.h"
#include "ports/dispatch.h"
#include "ports/failure_detail.h"
#include "ports/given_up_send.h"
#include "ports/port_target.h"
#include "ports/send_summary.h"
#include "ports/serial/serial_port.h"

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// The exit statuses of the questions. 0 means ready or a speed was found, 1 means no answer, a
// failed port or no speed found, and 3 means answered but not ready.
constexpr int kReady = 0;
constexpr int kFailed = 1;
constexpr int kNotReady = 3;

// What a question uses, owned together: a question given up stays inside its driver with them.
struct Asking {
    // Members start in declaration order, so the copied request, notice and serialPort exist
    // before dispatch uses them. dispatch refers to this->request, the copy, not to the caller's
    // argument, which a given-up thread could outlive.
    Asking(const ActionRequest& request, const DeviceMap& devices)
        : request(request), serialPort(devices),
          dispatch(this->request.inputs, notice, devices, serialPort), queries(dispatch) {
        dispatch.ReportProgressTo(&progress);
    }
    const ActionRequest request;
    RecordedNotice notice;
    SerialPort serialPort;
    PortDispatch dispatch;
    SendProgress progress;
    PrinterQueries queries;
    std::optional<StatusReport> report;
    std::optional<SpeedSearch> search;
};

// Null when the port text resolves to nothing, which the JSON then shows as null.
const char* KindName(const std::optional<PortTarget>& target) {
    if (!target) {
        return nullptr;
    }
    switch (target->leg) {
    case PortTarget::Leg::DeviceFile:
        return "device";
    case PortTarget::Leg::Serial:
        return "serial";
    case PortTarget::Leg::Network:
        return "network";
    }
    return nullptr;
}

std::string JsonOrNull(const std::optional<std::string>& text) {
    return text ? JsonString(*text) : "null";
}

// Always three decimals: 1.5 seconds becomes "1.500".
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

// Leaves the object open. Each caller appends its own keys and the closing brace.
std::string Head(const ActionRequest& request, const std::optional<PortTarget>& target) {
    const char* kind = KindName(target);
    return "{\"action\":" + JsonString(request.action) +
           ",\"port\":" + JsonString(request.inputs.port) +
           ",\"kind\":" + (kind != nullptr ? JsonString(kind) : "null");
}

// Every item in ItemTable gets a key. If the item has a level and words for its levels, the level
// indexes those words, so level 2 gives jsonValues[2]. Without words, the level gives true when
// above 0, and with no level the key is null.
std::string ItemsJson(const StatusReport& report) {
    std::string json;
    for (const ItemWords& words : ItemTable()) {
        const std::optional<int> level = LevelOf(report, words.item);
        std::string value = "null";
        if (level && words.jsonValues.front() != nullptr) {
            value = JsonString(words.jsonValues.at(static_cast<size_t>(*level)));
        } else if (level) {
            value = *level > 0 ? "true" : "false";
        }
        json += ",\"" + std::string(words.jsonKey) + "\":" + value;
    }
    return json;
}

std::string IdentityJson(const StatusReport& report) {
    const Identity identity = IdentityOf(report);
    // One reply byte is shown as a hex string, or null when the printer did not give it.
    const auto hex = [](const std::optional<uint8_t>& byte) {
        return byte ? JsonString(HexBytes(Bytes(1, static_cast<char>(*byte)))) : "null";
    };
    return ",\"maker\":" + JsonOrNull(identity.maker) + ",\"model\":" + JsonOrNull(identity.model) +
           ",\"firmware\":" + JsonOrNull(identity.firmware) +
           ",\"serial_number\":" + JsonOrNull(identity.serialNumber) +
           ",\"model_id\":" + hex(identity.modelId) + ",\"type_id\":" + hex(identity.typeId) +
           ",\"version_id\":" + hex(identity.versionId) + ",\"autocutter\":" +
           (identity.autocutter ? (*identity.autocutter ? "true" : "false") : "null");
}

std::string RepliesJson(const StatusReport& report) {
    std::string json = ",\"replies\":{";
    for (const QueryInfo& query : Queries()) {
        const std::optional<Bytes> reply = report.ReplyTo(query.query);
        json += std::string(&query == &Queries().front() ? "" : ",") + JsonString(query.name) +
                ":" + (reply ? JsonString(HexBytes(*reply)) : "null");
    }
    return json + "}";
}

std::string StatusJson(const ActionRequest& request, const std::optional<PortTarget>& target,
                       const StatusReport& report) {
    // Indexed by the Readiness value, so these words must follow that enum's order: Ready, then
    // NotReady, then the no-answer case.
    static const char* const kWords[] = {"ready", "not ready", "no answer"};
    const auto lines = report.portLines;
    return Head(request, target) +
           ",\"status\":" + JsonString(kWords[static_cast<int>(ReadinessOf(report))]) +
           ItemsJson(report) + IdentityJson(report) + RepliesJson(report) + ",\"port_status\":" +
           (lines ? JsonString(HexBytes(Bytes(1, static_cast<char>(lines->bits)))) : "null") +
           ",\"baud\":" +
           (report.bitsPerSecond > 0 ? std::to_string(report.bitsPerSecond) : "null") +
           ",\"can_reply\":" + (report.canReply ? "true" : "false") +
           ",\"seconds\":" + Number(report.took.count()) + "}\n";
}

std::string SearchJson(const ActionRequest& request, const std::optional<PortTarget>& target,
                       const SpeedSearch& search) {
    std::string tried;
    // The rates in the order they were tried, joined by commas with no spaces.
    for (const int rate : search.tried) {
        tried += (tried.empty() ? "" : ",") + std::to_string(rate);
    }
    return Head(request, target) +
           ",\"baud\":" + (search.bitsPerSecond ? std::to_string(*search.bitsPerSecond) : "null") +
           ",\"tried\":[" + tried + "],\"seconds\":" + Number(search.took.count()) + "}\n";
}

// A question that ended without an answer to show: the message on standard error as the
// error box shows it, the detail beneath it at a terminal; with --json, the object with every
// key the printer would have answered null.
ActionResult Failed(const ActionRequest& request, const std::optional<PortTarget>& target,
                    const std::string& message, const FailureDetail& detail) {
    // Output stays empty unless --json is given. Only the message goes to standard error
    // unconditionally.
    ActionResult result{kFailed, "", message + "\n"};
    if (isatty(STDERR_FILENO)) {
        result.error += detail.Text() + "\n";
    }
    if (!request.json) {
        return result;
    }
    std::string json = Head(request, target);
    if (request.action == "status") {
        // Built from empty reports, so the object has the same keys as StatusJson. can_reply is
        // false and seconds is null.
        json += ",\"status\":\"no answer\"" + ItemsJson(StatusReport{}) +
                IdentityJson(StatusReport{}) + RepliesJson(StatusReport{}) +
                ",\"port_status\":null,\"baud\":null,\"can_reply\":false";
    } else {
        json += ",\"baud\":null,\"tried\":[]";
    }
    result.output = json + ",\"seconds\":null,\"message\":" + JsonString(message) +
                    ",\"detail\":" + JsonString(detail.Text()) + "}\n";
    return result;
}

ActionResult Answered(const ActionRequest& request, const std::optional<PortTarget>& target,
                      const Asking& asking) {
    // search is set only by find-baud and report only by status, so exactly one of them is filled
    // here.
    if (asking.search) {
        const SpeedSearch& search = *asking.search;
        // No speed found counts as failed, with status 1. It still prints its line, or its JSON
        // with baud null.
        return {search.bitsPerSecond ? kReady : kFailed,
                request.json ? SearchJson(request, target, search) : SpeedSearchLine(search) + "\n",
                ""};
    }
    const StatusReport& report = *asking.report;
    std::string text = "Port: " + PortShown(*target, report.bitsPerSecond) + "\n";
    for (const std::string& line : StatusLines(report)) {
        text += line + "\n";
    }
    const Readiness readiness = ReadinessOf(report);
    // Ready becomes 0, not ready becomes 3, and no answer becomes 1.
    return {readiness == Readiness::Ready      ? kReady
            : readiness == Readiness::NotReady ? kNotReady
                                               : kFailed,
            request.json ? StatusJson(request, target, report) : text, ""};
}

} // namespace

std::vector<std::string> QueryActions() {
    return {"status", "find-baud"};
}

ActionResult RunQueryRequest(const ActionRequest& request, const DeviceMap& devices) {
    // Shared so that the worker's copy of the pointer keeps Asking alive if the worker is given up
    // and this function returns.
    const auto asking = std::make_shared<Asking>(request, devices);
    const std::optional<PortTarget> target = ResolvePortText(request.inputs.port, devices);
    const bool status = request.action == "status";
    bool givenUp = false;
    try {
        // A false return means the worker was given up and is still running.
        givenUp = !RunGivingUpIfStuck([asking, status] {
            if (status) {
                asking->report = asking->queries.Status();
            } else {
                asking->search = asking->queries.FindBaud();
            }
        });
        if (givenUp) {
            // The answer is lost with the thread, whichever step it was stuck in.
            const SendPhase phase = asking->progress.phase.load();
            // A stall while closing is reported as one while writing; any other phase is reported
            // as it is. The failure is handled by the catch below with givenUp already true, so
            // the caller ends with _exit.
            ThrowGivenUpFailure(*target, phase == SendPhase::Closing ? SendPhase::Writing : phase,
                                asking->dispatch.StallLimit());
        }
    } catch (const ActionError& failure) {
        // The message is shaped like the error box's, and the detail is described in the context
        // of the port text and the device map.
        ActionResult result =
            Failed(request, target, ErrorBoxText(failure.Message()),
                   DescribeFailure(failure, ContextOf(request.inputs, devices, {})));
        result.givenUp = givenUp;
        return result;
    }
    // A notice recorded during dispatch ends the question as a failure, with detail about the port
    // text. This is checked before any answer is shown.
    if (asking->notice.text) {
        return Failed(request, target, *asking->notice.text, DescribeNotice(request.inputs.port));
    }
    return Answered(request, target, *asking);
}
