// SPDX-License-Identifier: MIT
#pragma once

#include "ports/network_address.h"
#include "ports/syscalls.h"

#include <gtest/gtest.h>

#include <netdb.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

// A listener on 127.0.0.1 whose queue of connections waiting to be accepted is full: a further
// connect gets no answer at all.
class FullBacklog {
public:
    FullBacklog() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        bind(listener_, reinterpret_cast<sockaddr*>(&address), length);
        listen(listener_, 0);
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        filler_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (connect(filler_, reinterpret_cast<sockaddr*>(&address), length) != 0) {
            ADD_FAILURE() << "the connection that fills the queue failed";
        }
    }
    ~FullBacklog() {
        close(filler_);
        close(listener_);
    }
    FullBacklog(const FullBacklog&) = delete;
    FullBacklog& operator=(const FullBacklog&) = delete;
    NetworkAddress Address() const { return {"127.0.0.1", port_, true}; }

private:
    int listener_ = -1;
    int filler_ = -1;
    uint16_t port_ = 0;
};

// The loopback ports that every host name leads to while SeveralAddresses answers lookups: one
// address 127.0.0.1:PORT for each, in this order.
inline std::vector<uint16_t> gAddressPorts;

// A replacement of sys().getaddrinfo for a host name with several addresses, made by the real
// conversion of the literal 127.0.0.1 (no name service is asked).
inline int SeveralAddresses(const char*, const char*, const addrinfo* hints, addrinfo** result) {
    addrinfo numeric = *hints;
    numeric.ai_family = AF_INET;
    numeric.ai_flags |= AI_NUMERICHOST;
    addrinfo* head = nullptr;
    addrinfo** tail = &head;
    for (const uint16_t port : gAddressPorts) {
        const int status =
            RealSysCalls().getaddrinfo("127.0.0.1", std::to_string(port).c_str(), &numeric, tail);
        if (status != 0) {
            freeaddrinfo(head);
            return status;
        }
        for (; *tail != nullptr; tail = &(*tail)->ai_next) {
        }
    }
    *result = head;
    return 0;
}
