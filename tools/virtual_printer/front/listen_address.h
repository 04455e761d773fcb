// SPDX-License-Identifier: MIT
#pragma once

#include <netinet/in.h>
#include <optional>
#include <string>
#include <sys/socket.h>

// Where --listen takes connections: a numeric IPv4 or IPv6 address and a port.
struct ListenAddress {
    sockaddr_storage address{};
    socklen_t length = 0;
};

// "[ADDRESS:]PORT": PORT alone or "localhost:PORT" is 127.0.0.1; ADDRESS is an IPv4 literal or
// an IPv6 literal in brackets ("[::1]:9100", "[::]:9100"); PORT is 0 to 65535 (0: any free
// port). Returns nothing, with the reason in *error, for anything else.
std::optional<ListenAddress> ParseListenAddress(const std::string& text, std::string* error);

// "127.0.0.1:9100", "[::1]:9100".
std::string DescribeAddress(const sockaddr* address, socklen_t length);
