// SPDX-License-Identifier: MIT
// The grammar of network printer addresses, written out by hand so that every platform reads
// the same texts the same way (the C library's address parsers differ in what they forgive:
// leading zeros, short forms like "10.1", hex parts).
#include "ports/network_address.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr std::string_view kScheme = "tcp://";
constexpr size_t kMaxZoneLength = 15; // the longest network interface name
constexpr size_t kMaxLabelLength = 63;
constexpr size_t kMaxHostNameLength = 253;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

bool IsLetterOrDigit(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

bool AllOf(std::string_view text, bool (*test)(char)) {
    return std::all_of(text.begin(), text.end(), test);
}

// A decimal number of 1 to `maxDigits` digits without a leading zero (a lone "0" is allowed
// when `zeroAllowed`), at most `maxValue`.
std::optional<unsigned> DecimalNumber(std::string_view text, size_t maxDigits, unsigned maxValue,
                                      bool zeroAllowed) {
    if (text.empty() || text.size() > maxDigits || !AllOf(text, IsDigit)) {
        return std::nullopt;
    }
    if (text[0] == '0' && (text.size() > 1 || !zeroAllowed)) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (char c : text) {
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value <= maxValue ? std::optional(value) : std::nullopt;
}

// Calls `part` for each piece of `text` between separators; false as soon as one refuses.
template <typename PartTest> bool EachPart(std::string_view text, char separator, PartTest part) {
    for (;;) {
        const size_t end = text.find(separator);
        const bool last = end == std::string_view::npos;
        if (!part(text.substr(0, end), last)) {
            return false;
        }
        if (last) {
            return true;
        }
        text.remove_prefix(end + 1);
    }
}

bool IsIpv4(std::string_view text) {
    int parts = 0;
    return EachPart(text, '.',
                    [&](std::string_view part, bool) {
                        return ++parts <= 4 && DecimalNumber(part, 3, 255, true).has_value();
                    }) &&
           parts == 4;
}

// Counts the 16-bit groups of colon-separated hex groups, the last of which may be an IPv4
// tail worth two groups. An empty text has none.
std::optional<int> Ipv6GroupCount(std::string_view text, bool ipv4TailAllowed) {
    if (text.empty()) {
        return 0;
    }
    int groups = 0;
    const bool valid = EachPart(text, ':', [&](std::string_view group, bool last) {
        if (last && ipv4TailAllowed && IsIpv4(group)) {
            groups += 2;
            return true;
        }
        ++groups;
        return !group.empty() && group.size() <= 4 && AllOf(group, IsHexDigit);
    });
    return valid ? std::optional(groups) : std::nullopt;
}

bool IsZone(std::string_view zone) {
    return !zone.empty() && zone.size() <= kMaxZoneLength && AllOf(zone, [](char c) {
        return IsLetterOrDigit(c) || c == '.' || c == '_' || c == '-';
    });
}

bool IsIpv6(std::string_view text) {
    if (const size_t percent = text.find('%'); percent != std::string_view::npos) {
        if (!IsZone(text.substr(percent + 1))) {
            return false;
        }
        text = text.substr(0, percent);
    }
    const size_t gap = text.find("::");
    if (gap == std::string_view::npos) {
        return Ipv6GroupCount(text, true) == 8;
    }
    if (text.find("::", gap + 1) != std::string_view::npos) {
        return false; // "::" twice, or ":::"
    }
    const auto head = Ipv6GroupCount(text.substr(0, gap), false);
    const auto tail = Ipv6GroupCount(text.substr(gap + 2), true);
    return head && tail && *head + *tail <= 7; // "::" stands for at least one zero group
}

bool IsLabel(std::string_view label) {
    return !label.empty() && label.size() <= kMaxLabelLength && label.front() != '-' &&
           label.back() != '-' &&
           AllOf(label, [](char c) { return IsLetterOrDigit(c) || c == '-'; });
}

// A label that the C library, and web browsers, read as a number: decimal or octal digits, or
// hexadecimal after "0x". A name that ends in one is taken as an IPv4 address in one of the
// old forms ("0x7f000001", "127.0.0.0x1", "0x7f.1"), whatever its other labels are.
bool IsNumberLabel(std::string_view label) {
    if (label.size() >= 2 && label[0] == '0' && (label[1] == 'x' || label[1] == 'X')) {
        return AllOf(label.substr(2), IsHexDigit);
    }
    return AllOf(label, IsDigit);
}

bool IsHostName(std::string_view text) {
    bool endsInNumber = false;
    return text.size() <= kMaxHostNameLength &&
           EachPart(text, '.',
                    [&](std::string_view label, bool) {
                        endsInNumber = IsNumberLabel(label);
                        return IsLabel(label);
                    }) &&
           !endsInNumber;
}

bool StartsWithScheme(std::string_view text) {
    return text.size() >= kScheme.size() &&
           std::equal(kScheme.begin(), kScheme.end(), text.begin(), [](char a, char b) {
               return a == std::tolower(static_cast<unsigned char>(b));
           });
}

// The port after the host: absent (the default), or ":" and a valid port.
std::optional<uint16_t> PortAfterHost(std::string_view rest) {
    if (rest.empty()) {
        return NetworkAddress::kDefaultPort;
    }
    if (rest[0] != ':') {
        return std::nullopt;
    }
    const auto port = DecimalNumber(rest.substr(1), 5, 65535, false);
    return port ? std::optional(static_cast<uint16_t>(*port)) : std::nullopt;
}

} // namespace

std::string NetworkAddress::Text() const {
    const std::string portText = ":" + std::to_string(port);
    return host.find(':') != std::string::npos ? "[" + host + "]" + portText : host + portText;
}

std::optional<NetworkAddress> ParseNetworkAddress(std::string_view text) {
    const bool hasScheme = StartsWithScheme(text);
    if (hasScheme) {
        text.remove_prefix(kScheme.size());
    }
    std::string_view host;
    std::string_view rest;
    bool literal = true;
    if (text.starts_with('[')) {
        const size_t close = text.find(']');
        if (close == std::string_view::npos || !IsIpv6(text.substr(1, close - 1))) {
            return std::nullopt;
        }
        host = text.substr(1, close - 1);
        rest = text.substr(close + 1);
    } else {
        const size_t colon = text.find(':');
        host = text.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : text.substr(colon);
        literal = IsIpv4(host);
        if (!literal && !(hasScheme && IsHostName(host))) {
            return std::nullopt;
        }
    }
    const auto port = PortAfterHost(rest);
    if (!port) {
        return std::nullopt;
    }
    return NetworkAddress{std::string(host), *port, literal};
}
