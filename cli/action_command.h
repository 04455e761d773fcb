// SPDX-License-Identifier: MIT
#pragma once

#include "commands/operator_values.h"

#include <string>
#include <vector>

class DeviceMap;

// One action as the command line asks for it.
struct ActionRequest {
    std::string action;   // a name of CommandLineActions()
    InputValues inputs;   // the texts the window's boxes would hold
    bool dryRun = false;  // the bytes to standard output instead of a port
    bool hex = false;     // ... as a hex dump
    bool json = false;    // the result as one JSON object
    bool verbose = false; // a successful send says what went where, on standard error
};

struct ActionResult {
    int status = 0;     // 0: the bytes went out; 1: the action failed
    std::string output; // for standard output
    std::string error;  // for standard error: a failure's message and detail, or what --verbose
                        // asked for
    // The send was given up inside a driver call that no signal ends; its thread is still
    // there, so the process must end without running its exit handlers.
    bool givenUp = false;
};

// The actions' names on the command line, in the order of the window's buttons.
std::vector<std::string> CommandLineActions();
// The line speeds that --baud takes, slowest first: "110" ... "256000".
std::vector<std::string> CommandLineBaudRates();

// Runs the action once, through the same actions, dispatch and deadlines as the window. Any
// failure, also one of no kind the program knows, ends as a failed action.
ActionResult RunActionRequest(const ActionRequest& request, const DeviceMap& devices);

// "1D 56 42 18" as `hexdump -C` shows bytes: offset, sixteen bytes a line, their text.
std::string HexDump(const std::string& bytes);
