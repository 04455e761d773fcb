// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Where a network printer listens: raw TCP to a host and port (9100 unless named).
struct NetworkAddress {
    static constexpr uint16_t kDefaultPort = 9100;

    // An IPv4 literal ("192.168.1.50"), an IPv6 literal without its brackets, with its zone if
    // it has one ("::1", "fe80::1%eth0"), or a host name ("printer.local").
    std::string host;
    uint16_t port = kDefaultPort;
    // true: `host` is an IP literal, reached without any name lookup.
    bool hostIsLiteral = false;

    // The address as messages show it: "192.168.1.50:9100", "[::1]:9100",
    // "printer.local:9100". A literal's text parses back to the same address; a host name's
    // needs "tcp://" in front to be read as an address again.
    std::string Text() const;

    bool operator==(const NetworkAddress&) const = default;
};

// Reads the address of a network printer from the port text, or nullopt when the text names
// none. Device paths and port names (COM1, LPT1, ...) are sorted out before this is asked.
//
//   address  = "tcp://" host [":" port]  |  ipv4 [":" port]  |  "[" ipv6 "]" [":" port]
//   host     = ipv4  |  "[" ipv6 "]"  |  hostname
//   ipv4     = four decimal numbers 0-255 joined by ".", each 1-3 digits, no leading zero
//   ipv6     = eight groups of 1-4 hex digits joined by ":", "::" at most once for a run of
//              zero groups, the last two groups may be written as ipv4; then optionally
//              "%" zone, zone = 1-15 letters, digits, ".", "_", "-" (a network interface)
//   hostname = labels joined by ".", each 1-63 letters, digits and "-", no "-" first or last;
//              253 characters at most; the last label is no number: not all digits, and not
//              "0x" followed by hex digits only (so that "10.1.1", "tcp://3232235777",
//              "tcp://0x7f000001" or "tcp://127.0.0.0x1" can never be taken as an IPv4
//              address in another form)
//   port     = 1-5 decimal digits, no leading zero, 1-65535; absent: 9100
//
// "tcp://" may be written in any letter case. Nothing else is accepted: no blanks anywhere,
// no empty host or port, no user, path or trailing dot, no IPv6 literal without brackets,
// and no bare host name without "tcp://" (it could not be told from a port name).
std::optional<NetworkAddress> ParseNetworkAddress(std::string_view text);
