// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Text from devices (sysfs strings, IEEE 1284 device IDs) made fit for the port list. Device
// strings come from the hardware and may hold anything.

// `raw` made fit for one line of a list: invalid UTF-8 becomes U+FFFD, control, line-break and
// bidirectional-override characters become spaces, runs of spaces collapse, the ends are
// trimmed, and text beyond `maxChars` code points is cut and ends in "…".
std::string OneLineText(std::string_view raw, size_t maxChars);

struct Ieee1284Names {
    std::string manufacturer; // MFG: or MANUFACTURER:, trimmed, not sanitized
    std::string model;        // MDL: or MODEL:, trimmed, not sanitized
};

// The manufacturer and model fields of an IEEE 1284 device ID ("MFG:EPSON;MDL:TM-T20II;...").
// Keys are matched without regard to case; the first non-empty value of each wins; a missing
// field is empty. Fields without a colon are passed over.
Ieee1284Names ParseIeee1284Id(std::string_view deviceId);

// "EPSON" and "TM-T20II" give "EPSON TM-T20II"; a model that already names its maker keeps
// one copy. Both parts are made fit for one line of at most `maxChars` each.
std::string MakerAndModel(std::string_view maker, std::string_view model, size_t maxChars);

// `text` without blanks, tabs and line ends at either end.
std::string_view TrimAscii(std::string_view text);

// `text` with every control character (C0 and DEL) written as an escape, "\t", "\n", "\r" or
// "\xHH", and each backslash doubled, so that it stays one field of one line; all other bytes
// unchanged.
std::string EscapedControls(std::string_view text);
