// SPDX-License-Identifier: MIT
#pragma once

#include "ports/port_target.h"

#include <cstdint>
#include <optional>
#include <string>

// One line on how an action ended, for the window's status line.
//   "Sent 4 bytes to COM1 (/dev/ttyUSB0, 19200 baud)"
//   "Sent 540 bytes in 522 writes to LPT2 (/dev/usb/lp0)"
//   "Failed on COM1 (/dev/ttyS0): WriteFile function failed (win error code: 110)"
//   "Not sent: no port chosen"
//   "Cancelled: 120 bytes in 117 writes had gone out to LPT2 (/dev/usb/lp0)"
std::string SentLine(const PortTarget& target, int64_t bytes, int writes, int bitsPerSecond);
std::string FailedLine(const std::optional<PortTarget>& target, const std::string& message);
std::string NotSentLine(const std::string& portText);
std::string CancelledLine(const std::optional<PortTarget>& target, int64_t bytes, int writes);

// Where a question went: "COM1 (/dev/ttyUSB0, 19200 baud)", "192.168.1.50:9100".
std::string PortShown(const PortTarget& target, int bitsPerSecond);
// The failure's line with what the printer said when asked, if it was.
std::string FailedLine(const std::optional<PortTarget>& target, const std::string& message,
                       const std::string& printerReport);
