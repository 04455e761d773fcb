// SPDX-License-Identifier: MIT
#include "tools/virtual_printer/front/listen_address.h"

#include "tools/virtual_printer/options.h"

#include <arpa/inet.h>
#include <cstring>

namespace {

// One message for every malformed text, whether Split refused it or the port is not a number from
// 0 to 65535.
constexpr const char* kForm = "expected [ADDRESS:]PORT, e.g. 9100, 127.0.0.1:9100 or [::1]:9100";

// Splits "HOST:PORT", "[V6]:PORT" or "PORT"; host is "" for PORT alone.
bool Split(const std::string& text, std::string& host, std::string& port, bool& bracketed) {
    // The bracketed form needs "]:" followed by a port. "[::1]:9100" gives host "::1" and port
    // "9100"; "[::1]" alone is refused.
    bracketed = !text.empty() && text[0] == '[';
    if (bracketed) {
        const size_t close = text.find("]:");
        if (close == text.npos) {
            return false;
        }
        host = text.substr(1, close - 1);
        port = text.substr(close + 2);
        return true;
    }
    const size_t colon = text.rfind(':');
    if (colon == text.npos) {
        host.clear();
        port = text;
        return true;
    }
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    return host.find(':') == host.npos; // an IPv6 literal needs its brackets
}

} // namespace

std::optional<ListenAddress> ParseListenAddress(const std::string& text, std::string* error) {
    std::string host, port;
    bool bracketed = false;
    const std::optional<long long> number =
        Split(text, host, port, bracketed) ? ParseCount(port, 0, 65535) : std::nullopt;
    if (!number) {
        *error = "'" + text + "': " + kForm;
        return std::nullopt;
    }
    ListenAddress result;
    // The port is stored in network byte order in both address families.
    const auto portBytes = htons(static_cast<uint16_t>(*number));
    if (bracketed) {
        // result.address is value-initialised, so the fields not set here (IPv6 flow info and
        // scope id, IPv4 padding) stay zero. sockaddr_storage is large enough for either
        // structure.
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&result.address);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = portBytes;
        result.length = sizeof(sockaddr_in6);
        if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
            return result;
        }
    } else {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&result.address);
        v4->sin_family = AF_INET;
        v4->sin_port = portBytes;
        result.length = sizeof(sockaddr_in);
        // Only an empty host and "localhost" are mapped to loopback. Any other name is not looked
        // up, fails inet_pton, and falls through to the address error.
        const std::string literal = host.empty() || host == "localhost" ? "127.0.0.1" : host;
        if (inet_pton(AF_INET, literal.c_str(), &v4->sin_addr) == 1) {
            return result;
        }
    }
    *error = "'" + host + "' is not a numeric IPv4 address or a bracketed IPv6 address";
    return std::nullopt;
}

std::string DescribeAddress(const sockaddr* address, socklen_t length) {
    char host[INET6_ADDRSTRLEN] = "?";
    // The length checks keep the casts from reading past what the caller supplied. IPv6 comes back
    // in brackets, the same form ParseListenAddress accepts.
    if (address->sa_family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        inet_ntop(AF_INET6, &v6->sin6_addr, host, sizeof host);
        return "[" + std::string(host) + "]:" + std::to_string(ntohs(v6->sin6_port));
    }
    if (address->sa_family == AF_INET && length >= sizeof(sockaddr_in)) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        inet_ntop(AF_INET, &v4->sin_addr, host, sizeof host);
        return std::string(host) + ":" + std::to_string(ntohs(v4->sin_port));
    }
    return "(unknown address)";
}
