// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// How a failure's message is shown to the operator, in the error box and on the command line:
// the message, with "." appended when its last byte is above "." (a letter, a digit, "?"); a
// message ending in ".", "!", ")" or a blank is shown as it is.
inline std::string ErrorBoxText(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
        return message + ".";
    }
    return message;
}
