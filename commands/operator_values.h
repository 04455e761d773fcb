// SPDX-License-Identifier: MIT
#pragma once

#include "commands/command_set.h"

#include <optional>
#include <string>

// Operator inputs held as plain values: what a front end read from its controls or its
// command line before the action runs, so that the action can run away from them.
struct InputValues : OperatorInputs {
    std::string port;
    std::string baud = "19200";
    std::string tValue = "5";
    std::string defaultTValue = "0";
    bool additionalCommand = false;

    std::string PortText() const override { return port; }
    std::string BaudText() const override { return baud; }
    std::string TValueText() const override { return tValue; }
    std::string DefaultTValueText() const override { return defaultTValue; }
    bool AdditionalCommandTicked() const override { return additionalCommand; }
};

// Keeps the notice an action asked for, for the front end to show once the action has ended.
struct RecordedNotice : NoticeBox {
    std::optional<std::string> text;
    void ShowNotice(const std::string& notice) override { text = notice; }
};
