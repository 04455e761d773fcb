// SPDX-License-Identifier: MIT
#include "cli/action_command.h"

#include "cli/json_text.h"
#include "commands/errors.h"
#include "commands/failure_text.h"
#include "ports/device_map.h"
#include "ports/dispatch.h"
#include "ports/failure_detail.h"
#include "ports/given_up_send.h"
#include "ports/port_target.h"
#include "ports/serial_port.h"

#include <cstdio>
#include <map>
#include <memory>
#include <unistd.h>

namespace {

using Action = void (CommandSet::*)();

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
    CapturingSender(const InputValues& inputs, const DeviceMap& devices, NoticeBox& notice)
        : inputs(inputs), devices(devices), notice(notice) {}
    const InputValues& inputs;
    const DeviceMap& devices;
    NoticeBox& notice;
    std::string bytes;
    int writes = 0;
    void Send(const Bytes& piece) override {
        SendPieces([&](const auto& w) { w(piece); });
    }
    void SendPieces(const PieceProducer& produce) override {
        if (inputs.port != "-" && !ResolvePortText(inputs.port, devices)) {
            notice.ShowNotice(kPortNotice);
            return;
        }
        produce([this](const Bytes& piece) {
            bytes += piece;
            ++writes;
        });
    }
};

std::string JsonResult(const ActionRequest& request, const std::string& result, long bytes,
                       int writes, const std::string& message, const std::string& detail = {}) {
    std::string json = "{\"action\":" + JsonString(request.action) +
                       ",\"port\":" + JsonString(request.inputs.port) +
                       ",\"result\":" + JsonString(result) + ",\"bytes\":" + std::to_string(bytes) +
                       ",\"writes\":" + std::to_string(writes);
    if (!message.empty()) {
        json += ",\"message\":" + JsonString(message);
    }
    if (!detail.empty()) {
        json += ",\"detail\":" + JsonString(detail);
    }
    return json + "}\n";
}

// The message on standard error as the error box shows it; beneath it, for a person at a
// terminal, the box's detail.
ActionResult Failed(const ActionRequest& request, const std::string& message,
                    const FailureDetail& detail, long bytes, int writes) {
    ActionResult result{1, "", message + "\n"};
    if (isatty(STDERR_FILENO)) {
        result.error += detail.Text() + "\n";
    }
    if (request.json) {
        result.output = JsonResult(request, "failed", bytes, writes, message, detail.Text());
    }
    return result;
}

FailureContext ContextOf(const ActionRequest& request, const DeviceMap& devices) {
    return ContextOf(request.inputs, devices,
                     request.action == "set-t"           ? FailureContext::Value::T
                     : request.action == "set-default-t" ? FailureContext::Value::DefaultT
                                                         : FailureContext::Value::None);
}

ActionResult DryRun(const ActionRequest& request, Action action, const DeviceMap& devices) {
    RecordedNotice notice;
    CapturingSender sender(request.inputs, devices, notice);
    CommandSet actions(request.inputs, notice, sender);
    try {
        (actions.*action)();
    } catch (const ActionError& failure) {
        return Failed(request, ErrorBoxText(failure.Message()),
                      DescribeFailure(failure, ContextOf(request, devices)), 0, 0);
    }
    if (notice.text) {
        return Failed(request, *notice.text, DescribeNotice(request.inputs.port), 0, 0);
    }
    if (request.json) {
        return {0,
                JsonResult(request, "dry-run", static_cast<long>(sender.bytes.size()),
                           sender.writes, ""),
                ""};
    }
    return {0, request.hex ? HexDump(sender.bytes) : sender.bytes, ""};
}

// What a send uses, owned together: a send given up stays inside its driver with them.
struct Sending {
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
    const auto sending = std::make_shared<Sending>(request, devices);
    const SendProgress& progress = sending->progress;
    bool givenUp = false;
    try {
        givenUp = !RunGivingUpIfStuck([sending, action] { (sending->actions.*action)(); });
        if (givenUp) {
            const std::optional<PortTarget> target = ResolvePortText(request.inputs.port, devices);
            ThrowGivenUpFailure(*target, progress.phase.load(), sending->dispatch.StallLimit());
        }
    } catch (const ActionError& failure) {
        ActionResult result = Failed(request, ErrorBoxText(failure.Message()),
                                     DescribeFailure(failure, ContextOf(request, devices)),
                                     progress.bytesWritten, progress.piecesWritten);
        result.givenUp = givenUp;
        return result;
    }
    if (!givenUp && sending->notice.text) {
        return Failed(request, *sending->notice.text, DescribeNotice(request.inputs.port), 0, 0);
    }
    ActionResult result;
    if (request.json) {
        result.output =
            JsonResult(request, "sent", progress.bytesWritten, progress.piecesWritten, "");
    }
    result.givenUp = givenUp;
    return result;
}

} // namespace

std::vector<std::string> CommandLineActions() {
    return {"test-print", "drawer", "cut", "print-h", "set-t", "set-default-t", "chart"};
}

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
                shown += byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.';
            } else {
                dump += i == line + 8 ? "    " : "   ";
            }
        }
        dump += "  |" + shown + "|\n";
    }
    return dump;
}
