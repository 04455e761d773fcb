// SPDX-License-Identifier: MIT
#pragma once

#include "ports/node_access.h"
#include "ports/port_target.h"

#include <optional>
#include <string>

class ActionError;
class DeviceMap;
class OperatorInputs;

// What a front end knows about the action that failed, beyond the failure itself.
struct FailureContext {
    enum class Value { None, T, DefaultT }; // the typed value the action converted
    std::string portText;
    std::optional<PortTarget> target; // what the port text named, if anything
    Value value = Value::None;
    std::string typedValue;                     // the value as the operator typed it
    Credentials who = Credentials::OfProcess(); // whose access to the device is judged
};

// The detail shown beneath a failure's message: where, why in words, and what to do next.
struct FailureDetail {
    FailureDetail() = default;
    FailureDetail(std::string where, std::string reason, std::string advice,
                  std::optional<std::string> typed)
        : where(std::move(where)), reason(std::move(reason)), advice(std::move(advice)),
          typed(std::move(typed)) {}

    std::string where;  // "COM1 (/dev/ttyUSB0)", "192.168.1.50:9100"; empty for a typed value
    std::string reason; // "Permission denied", "The printer took nothing for 10 s"
    std::string advice; // "Join the group dialout and log in again"
    std::optional<std::string> typed; // for a typed value: what the operator typed
    // What the printer said when asked after the failure: "The printer reports: out of paper".
    std::string printerSays;
    // As lines: "Port: ..." or "Typed: ...", "Reason: ...", what the printer says, the advice.
    std::string Text() const;
};

// The context of an action run with `inputs` that converts `value` (or none).
FailureContext ContextOf(const OperatorInputs& inputs, const DeviceMap& devices,
                         FailureContext::Value value);

// The detail of every failure the program raises, from one table: device channel codes,
// serial steps with their error numbers, network steps, typed values.
FailureDetail DescribeFailure(const ActionError& failure, const FailureContext& context);
// The detail of the port notice: nothing chosen, or a text that names no port.
FailureDetail DescribeNotice(const std::string& portText);
