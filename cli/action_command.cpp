// SPDX-License-Identifier: MIT
#include "cli/action_command.h"

#include "cli/json_text.h"
#include "cli/port_list.h"
#include "commands/errors.h"
#include "commands/failure_text.h"
#include "ports/device_map.h"
#include "ports/dispatch.h"
#include "ports/failure_detail.h"
#include "ports/given_up_send.h"
#include "ports/port_target.h"
#include "ports/send_summary.h"
#include "ports/serial/serial_port.h"

#include <cstdio>
#include <map>
#include <memory>
#include <unistd.h>

namespace {

using Action = void (CommandSet::*)();

// Built once on first call. The names are the ones CommandLineActions lists, and `.at` throws
// std::out_of_range for any other name.
const std::map<std::string, Action>& ActionsByName() {
    static const std::map<std::string, Action> actions{{"test-print", &CommandSet::PrintTestPage},
                                                       {"drawer", &CommandSet::PulseDrawer},
                                                       {"cut", &CommandSet::CutPaper},
                                                       {"print-h", &CommandSet::PrintH},
                                                       {"set-t", &CommandSet::SetT},
                                                       {"set-default-t", &CommandSet::SetDefaultT},
                                                       {"chart", &CommandSet::PrintCodePage}};
    return actions;
}

// Keeps what an action would send, write by write. A port text that names no port gets the
// notice instead, as the send would ("-", standard output, stands for any port).
struct CapturingSender : PortSender {
    // Holds references only, so the inputs, the device map and the notice box must outlive the
    // sender.
    CapturingSender(const InputValues& inputs, const DeviceMap& devices, NoticeBox& notice)
        : inputs(inputs), devices(devices), notice(notice) {}
    const InputValues& inputs;
    const DeviceMap& devices;
    NoticeBox& notice;
    std::string bytes;
    int writes = 0;
    // Wraps the single piece as a producer that writes it once. One piece therefore counts as one
    // write, and the port check stays in SendPieces alone.
    void Send(const Bytes& piece) override {
        SendPieces([&](const auto& w) { w(piece); });
    }
    void SendPieces(const PieceProducer& produce) override {
        // An unresolvable port text, other than "-", shows the notice and produces nothing, so
        // `bytes` stays empty and `writes` stays 0.
        if (inputs.port != "-" && !ResolvePortText(inputs.port, devices)) {
            notice.ShowNotice(kPortNotice);
            return;
        }
        // Each call of the writer is one write. For example, the chart arrives as 540 bytes in 522
        // calls, giving bytes.size() 540 and writes 522.
        produce([this](const Bytes& piece) {
            bytes += piece;
            ++writes;
        });
    }
};

// Where a send to the request's port goes, as the JSON tells it: the device or network address,
// its kind and, for a serial port, its speed.
std::string JsonDestination(const ActionRequest& request, const std::optional<PortTarget>& target) {
    // Without a target, no device, kind or baud fields appear in the JSON.
    if (!target) {
        return {};
    }
    std::string json = ",\"device\":" + JsonString(target->device) +
                       ",\"kind\":" + JsonString(PortKindName(target->leg));
    // Only a serial leg has a speed. The baud text is parsed and turned back into its number.
    if (target->leg == PortTarget::Leg::Serial) {
        json += ",\"baud\":" + std::to_string(BaudRateValue(BaudRateFromText(request.inputs.baud)));
    }
    return json;
}

// One JSON object on one line, ending in a newline, with its fields in a fixed order. "message"
// and "detail" are added only when non-empty.
std::string JsonResult(const ActionRequest& request, const std::optional<PortTarget>& target,
                       const std::string& result, long bytes, int writes,
                       const std::string& message = {}, const std::string& detail = {}) {
    std::string json = "{\"action\":" + JsonString(request.action) +
                       ",\"port\":" + JsonString(request.inputs.port) +
                       JsonDestination(request, target) + ",\"result\":" + JsonString(result) +
                       ",\"bytes\":" + std::to_string(bytes) +
                       ",\"writes\":" + std::to_string(writes);
    if (!message.empty()) {
        json += ",\"message\":" + JsonString(message);
    }
    if (!detail.empty()) {
        json += ",\"detail\":" + JsonString(detail);
    }
    return json + "}\n";
}

// The message on standard error as the error box shows it, and beneath it the box's detail:
// where, why and what to do next.
ActionResult Failed(const ActionRequest& request, const std::optional<PortTarget>& target,
                    const std::string& message, const FailureDetail& detail, long bytes,
                    int writes) {
    // Exit status 1, with the message and its detail on standard error. In JSON mode the same
    // failure also goes to standard output with result "failed".
    ActionResult result{1, "", message + "\n" + detail.Text() + "\n"};
    if (request.json) {
        result.output =
            JsonResult(request, target, "failed", bytes, writes, message, detail.Text());
    }
    return result;
}

// A failure of a kind that no part of the program raises on purpose (no thread could be
// started, memory ran out): the action failed all the same.
ActionResult FailedUnexpectedly(const ActionRequest& request,
                                const std::optional<PortTarget>& target, const std::string& what,
                                long bytes, int writes) {
    // Names the port alone when its name is its device, otherwise both, as in "COM1
    // (/dev/ttyUSB0)".
    std::string where;
    if (target) {
        where = target->name == target->device ? target->name
                                               : target->name + " (" + target->device + ")";
    }
    const FailureDetail detail{where, "A failure that printer-test does not expect here",
                               "Try again; should it happen again, report it with the command "
                               "that was run",
                               std::nullopt};
    return Failed(request, target, "Unexpected failure: " + what, detail, bytes, writes);
}

// Tells the failure description which typed value the action was about: T for set-t, DefaultT for
// set-default-t, and none for the rest.
FailureContext ContextOf(const ActionRequest& request, const DeviceMap& devices) {
    return ContextOf(request.inputs, devices,
                     request.action == "set-t"           ? FailureContext::Value::T
                     : request.action == "set-default-t" ? FailureContext::Value::DefaultT
                                                         : FailureContext::Value::None);
}

// "Sent 4 bytes to COM1 (/dev/ttyUSB0, 19200 baud)", as the window's status line says it.
std::string SentText(const ActionRequest& request, const PortTarget& target, long bytes,
                     int writes) {
    return SentLine(target, bytes, writes, BaudRateValue(BaudRateFromText(request.inputs.baud))) +
           "\n";
}

// Runs the action against a CapturingSender, so no port is opened. The target is resolved only to
// name it in the report.
ActionResult DryRun(const ActionRequest& request, Action action, const DeviceMap& devices) {
    const std::optional<PortTarget> target = ResolvePortText(request.inputs.port, devices);
    RecordedNotice notice;
    CapturingSender sender(request.inputs, devices, notice);
    CommandSet actions(request.inputs, notice, sender);
    // Nothing is sent in a dry run, so every failure reports 0 bytes in 0 writes.
    try {
        (actions.*action)();
    } catch (const ActionError& failure) {
        return Failed(request, target, ErrorBoxText(failure.Message()),
                      DescribeFailure(failure, ContextOf(request, devices)), 0, 0);
    } catch (const std::exception& failure) {
        return FailedUnexpectedly(request, target, failure.what(), 0, 0);
    }
    // A notice raised without an exception, such as an unresolvable port, still ends the action as
    // failed.
    if (notice.text) {
        return Failed(request, target, *notice.text, DescribeNotice(request.inputs.port), 0, 0);
    }
    const auto bytes = static_cast<long>(sender.bytes.size());
    ActionResult result;
    // With --verbose the summary goes to standard error. Standard output gets JSON, or else the
    // captured bytes, raw or as a hex dump.
    if (request.verbose) {
        result.error = "Dry run: " + std::to_string(bytes) + " bytes in " +
                       std::to_string(sender.writes) + " writes to standard output" +
                       (target ? ", not to " + target->name : std::string()) + "\n";
    }
    if (request.json) {
        result.output = JsonResult(request, target, "dry-run", bytes, sender.writes);
    } else {
        result.output = request.hex ? HexDump(sender.bytes) : sender.bytes;
    }
    return result;
}

// What a send uses, owned together: a send given up stays inside its driver with them.
struct Sending {
    // Members are built in declaration order, so request, notice and serialPort exist before
    // dispatch, and dispatch before actions. Both use this->request, the copy that lives as long
    // as Sending. Progress is hooked up in the body, once it too exists.
    Sending(const ActionRequest& request, const DeviceMap& devices)
        : request(request), serialPort(devices),
          dispatch(this->request.inputs, notice, devices, serialPort),
          actions(this->request.inputs, notice, dispatch) {
        dispatch.ReportProgressTo(&progress);
    }
    const ActionRequest request;
    RecordedNotice notice;
    SerialPort serialPort;
    PortDispatch dispatch;
    SendProgress progress;
    CommandSet actions;
};

ActionResult Send(const ActionRequest& request, Action action, const DeviceMap& devices) {
    const std::optional<PortTarget> target = ResolvePortText(request.inputs.port, devices);
    // Shared so that the lambda handed to RunGivingUpIfStuck keeps its own pointer. The dispatch,
    // port and progress then stay alive for as long as that lambda does.
    const auto sending = std::make_shared<Sending>(request, devices);
    // Read after the run, so the counts report what was actually written, on failure as well as on
    // success.
    const SendProgress& progress = sending->progress;
    bool givenUp = false;
    try {
        // A false return means the send was given up. ThrowGivenUpFailure then raises a failure
        // built from the phase reached and the stall limit, and the catches below handle it with
        // givenUp kept.
        givenUp = !RunGivingUpIfStuck([sending, action] { (sending->actions.*action)(); });
        if (givenUp) {
            ThrowGivenUpFailure(*target, progress.phase.load(), sending->dispatch.StallLimit());
        }
    } catch (const ActionError& failure) {
        ActionResult result = Failed(request, target, ErrorBoxText(failure.Message()),
                                     DescribeFailure(failure, ContextOf(request, devices)),
                                     progress.bytesWritten, progress.piecesWritten);
        result.givenUp = givenUp;
        return result;
    } catch (const std::exception& failure) {
        return FailedUnexpectedly(request, target, failure.what(), progress.bytesWritten,
                                  progress.piecesWritten);
    }
    // The notice counts only when the send finished. A given-up send has already been reported
    // through its failure.
    if (!givenUp && sending->notice.text) {
        return Failed(request, target, *sending->notice.text, DescribeNotice(request.inputs.port),
                      0, 0);
    }
    ActionResult result;
    // On success in plain mode nothing goes to standard output. JSON says "sent", and --verbose
    // adds the window's status line on standard error.
    if (request.json) {
        result.output =
            JsonResult(request, target, "sent", progress.bytesWritten, progress.piecesWritten);
    }
    if (request.verbose) {
        result.error = SentText(request, *target, progress.bytesWritten, progress.piecesWritten);
    }
    result.givenUp = givenUp;
    return result;
}

} // namespace

// The same seven names that ActionsByName maps, listed in that map's literal order.
std::vector<std::string> CommandLineActions() {
    return {"test-print", "drawer", "cut", "print-h", "set-t", "set-default-t", "chart"};
}

std::vector<std::string> CommandLineBaudRates() {
    std::vector<std::string> rates;
    // Steps through the integer values of the enumerators from b110 to b256000 inclusive, turning
    // each into its bits-per-second text.
    for (auto rate = static_cast<int>(BaudRate::b110); rate <= static_cast<int>(BaudRate::b256000);
         ++rate) {
        rates.push_back(std::to_string(BaudRateValue(static_cast<BaudRate>(rate))));
    }
    return rates;
}

// A real run goes straight to Send. A dry run with an empty port is given "-" so that the capture
// stands for standard output.
ActionResult RunActionRequest(const ActionRequest& request, const DeviceMap& devices) {
    const Action action = ActionsByName().at(request.action);
    if (!request.dryRun) {
        return Send(request, action, devices);
    }
    ActionRequest toOutput = request;
    if (toOutput.inputs.port.empty()) {
        toOutput.inputs.port = "-"; // standard output stands in for the port
    }
    return DryRun(toOutput, action, devices);
}

// 16 bytes per line: an 8-digit hex offset, the bytes as " xx" with an extra space before the
// ninth, then the printable characters between bars. For example, 20 bytes give lines at offsets
// 00000000 and 00000010, the second padded after 4 bytes so its bars line up. Empty input gives an
// empty string.
std::string HexDump(const std::string& bytes) {
    std::string dump;
    for (size_t line = 0; line < bytes.size(); line += 16) {
        char text[96];
        std::snprintf(text, sizeof text, "%08zx ", line);
        dump += text;
        std::string shown;
        for (size_t i = line; i < line + 16; ++i) {
            if (i < bytes.size()) {
                const auto byte = static_cast<unsigned char>(bytes[i]);
                std::snprintf(text, sizeof text, "%s %02x", i == line + 8 ? " " : "", byte);
                dump += text;
                // Only 0x20 to 0x7E are shown as themselves, and every other byte as '.'.
                shown += byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.';
            } else {
                // A missing byte takes its " xx" width of 3, or 4 at the ninth place to match the
                // extra space.
                dump += i == line + 8 ? "    " : "   ";
            }
        }
        dump += "  |" + shown + "|\n";
    }
    return dump;
}
