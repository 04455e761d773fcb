// SPDX-License-Identifier: MIT
#pragma once

#include "cli/action_command.h"

#include <string>
#include <vector>

class DeviceMap;

// The actions that ask the printer instead of sending to it.
//   status:    0 ready, 3 answered but not ready, 1 no answer or the port failed
//   find-baud: 0 found, 1 not found or the port failed
// Without --json one line per item in words; with --json one object (see README).
std::vector<std::string> QueryActions();

// Runs `request.action` (a name of QueryActions()) once, through the same dispatch and
// deadlines as the window.
ActionResult RunQueryRequest(const ActionRequest& request, const DeviceMap& devices);
