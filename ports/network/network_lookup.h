// SPDX-License-Identifier: MIT
#pragma once

#include "ports/bounded_call.h"
#include "ports/network_address.h"

#include <chrono>
#include <netdb.h>
#include <string>
#include <utility>

// The addresses that a lookup found; releases them with freeaddrinfo().
class AddressList {
public:
    AddressList() noexcept = default;
    explicit AddressList(addrinfo* head) noexcept : head_(head) {}
    AddressList(AddressList&& other) noexcept : head_(std::exchange(other.head_, nullptr)) {}
    AddressList& operator=(AddressList&& other) noexcept {
        std::swap(head_, other.head_);
        return *this;
    }
    ~AddressList() {
        if (head_ != nullptr) {
            freeaddrinfo(head_);
        }
    }

    const addrinfo* Get() const noexcept { return head_; }

private:
    addrinfo* head_ = nullptr;
};

// The TCP addresses to try for `address`, in the system's order. An IP literal is converted
// at once without any lookup. A host name is looked up on a thread of its own, waited for
// until `deadline` or a cancellation; a lookup still running then is left to finish on its
// own and releases what it found. Throws NetworkError: step FindName with ENOENT (no such
// name), EAGAIN (the name service cannot be reached), ETIMEDOUT (`limit` ran out) or
// ECANCELED; step Connect with ENODEV for a literal whose zone names no network interface.
AddressList FindAddresses(const NetworkAddress& address, SteadyClock::time_point deadline,
                          std::chrono::milliseconds limit);

// The IP address of one entry as text, with its zone if it has one: "192.168.1.50",
// "fe80::1%eth0".
std::string NumericHost(const addrinfo& entry);

// How many host-name lookups are running, those left behind at their deadline included.
int NameLookupsRunning();
