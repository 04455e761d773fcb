// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

// What the port notice's detail says about a port text that names no port: why, and what to
// type instead, fitted to the text (a Windows port name, a Windows or relative path, a port
// number out of range, a number where a host name goes, an IPv6 address without brackets, a
// host name without tcp://, ...).
struct NoticeAdvice {
    std::string where; // the text as the detail shows it; between quotes when an end is blank
    std::string reason;
    std::string advice;
    // Every text that the advice offers to type, word for word as it stands in the advice; each
    // one names a port.
    std::vector<std::string> suggested;
};

// The advice on `portText`, a text that names no port (ResolvePortText finds nothing).
NoticeAdvice AdviseOnPortText(const std::string& portText);

// Whether the port-text grammar accepts `text`, whatever the port names are mapped to.
bool NamesAPort(const std::string& text);
