// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A port mapping (PRINTER_TEST_<NAME>) leads to a device path, beginning with "/", or to a
// network printer as the port box takes it; nothing else. Anything else would be opened
// relative to the working folder (PRINTER_TEST_LPT1=lp0 writing a file ./lp0) or fail later as
// a missing file, so the program refuses to start with it.
struct RefusedMapping {
    std::string variable; // "PRINTER_TEST_LPT1"
    std::string value;    // as the environment holds it
    std::string problem;  // what is wrong with it, in words
};

// What is wrong with `value` as a mapping, or nullopt when it can be used.
std::optional<std::string> MappingProblem(std::string_view value);

// The mappings set (and not empty) in the environment that cannot be used, in port-name order.
std::vector<RefusedMapping> RefusedMappingsInEnvironment();

// What the program says when it refuses to start: one message naming the variables, and a
// detail with each value, what is wrong with it and what to do.
struct MappingRefusal {
    std::string message;
    std::string detail;
};
MappingRefusal DescribeRefusedMappings(const std::vector<RefusedMapping>& refused);
