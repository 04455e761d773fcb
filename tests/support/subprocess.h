// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <utility>
#include <vector>

// How a program run to its end went.
struct ProgramRun {
    bool exited = false; // false: ended by a signal
    int status = -1;     // the exit status, or the signal's number
    std::string out, err;
};

// Runs `program` with `args` to its end, with the environment of this process less `unset`
// and with `set` added, and standard input empty. Gives up (killing it) after `limitSeconds`.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::pair<std::string, std::string>>& set = {},
                      const std::vector<std::string>& unset = {}, int limitSeconds = 30);
