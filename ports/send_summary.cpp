// SPDX-License-Identifier: MIT
#include "ports/send_summary.h"

namespace {

// "COM1 (/dev/ttyUSB0, 19200 baud)", "/dev/usb/lp0", "/dev/ttyUSB0 (19200 baud)".
std::string Destination(const PortTarget& target, int bitsPerSecond) {
    // The device goes in parentheses only when it differs from the name. A path given directly has
    // name equal to device, so "/dev/usb/lp0" stands alone.
    std::string inside;
    if (target.name != target.device) {
        inside = target.device;
    }
    // Only the serial leg shows a speed, and only a positive one. FailedLine and CancelledLine
    // pass 0 to leave it out. For example, COM1 mapped to /dev/ttyUSB0 at 19200 gives "COM1
    // (/dev/ttyUSB0, 19200 baud)".
    if (target.leg == PortTarget::Leg::Serial && bitsPerSecond > 0) {
        inside += (inside.empty() ? "" : ", ") + std::to_string(bitsPerSecond) + " baud";
    }
    return inside.empty() ? target.name : target.name + " (" + inside + ")";
}

// "4 bytes", "540 bytes in 522 writes".
std::string Amount(int64_t bytes, int writes) {
    // The singular is used only for exactly 1. The write count appears only from 2 writes up: 4
    // bytes in 1 write gives "4 bytes".
    std::string amount = std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    if (writes > 1) {
        amount += " in " + std::to_string(writes) + " writes";
    }
    return amount;
}

} // namespace

std::string SentLine(const PortTarget& target, int64_t bytes, int writes, int bitsPerSecond) {
    return "Sent " + Amount(bytes, writes) + " to " + Destination(target, bitsPerSecond);
}

// Without a resolved target there is no destination to name, so the line reads "Failed: " and the
// message.
std::string FailedLine(const std::optional<PortTarget>& target, const std::string& message) {
    return target ? "Failed on " + Destination(*target, 0) + ": " + message : "Failed: " + message;
}

// An empty port text means none was chosen. Any other text is shown between curly quotes exactly
// as typed, blanks included.
std::string NotSentLine(const std::string& portText) {
    return portText.empty() ? "Not sent: no port chosen"
                            : "Not sent: \u201c" + portText + "\u201d names no port";
}

std::string CancelledLine(const std::optional<PortTarget>& target, int64_t bytes, int writes) {
    const std::string to = target ? " to " + Destination(*target, 0) : std::string();
    // Zero bytes gets its own wording rather than "0 bytes had gone out".
    if (bytes == 0) {
        return "Cancelled: no byte had gone out" + to;
    }
    return "Cancelled: " + Amount(bytes, writes) + " had gone out" + to;
}

std::string PortShown(const PortTarget& target, int bitsPerSecond) {
    return Destination(target, bitsPerSecond);
}

std::string FailedLine(const std::optional<PortTarget>& target, const std::string& message,
                       const std::string& printerReport) {
    const std::string line = FailedLine(target, message);
    // The printer's report is joined with an em dash only when there is one, so an empty report
    // gives exactly the two-argument line.
    return printerReport.empty() ? line : line + " \u2014 " + printerReport;
}
