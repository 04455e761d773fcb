// SPDX-License-Identifier: MIT
// Host-name lookups that cannot hold a send beyond its connect limit: getaddrinfo() may wait
// far longer for a name service that does not answer, and nothing can interrupt it, so it runs
// on a detached thread that the caller stops waiting for at the deadline. The thread and the
// caller share the lookup's state; whichever lets go of it last frees it and what was found.
#include "ports/network/network_lookup.h"

#include "ports/network/network_channel.h"
#include "ports/syscalls.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <net/if.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

std::atomic<int> gLookupsRunning{0};

using LookupCall = decltype(SysCalls::getaddrinfo);

// One lookup's state, shared by the caller and the lookup thread.
struct PendingLookup {
    std::atomic<bool> finished{false};
    int status = 0;
    int systemError = 0;
    addrinfo* found = nullptr;

    ~PendingLookup() {
        if (found != nullptr) {
            freeaddrinfo(found);
        }
    }
};

struct LookupResult {
    int reason = 0; // an errno value, 0 when `addresses` holds the result
    AddressList addresses;
};

// The errno-like reason for a getaddrinfo() status.
int ReasonFor(int status, int systemError) {
    switch (status) {
    case 0:
        return 0;
    case EAI_NONAME:
#ifdef EAI_NODATA
    case EAI_NODATA:
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY:
#endif
        return ENOENT;
    case EAI_AGAIN:
        return EAGAIN;
    case EAI_MEMORY:
        return ENOMEM;
    case EAI_SYSTEM:
        return systemError;
    case EAI_FAIL:
        return EIO;
    default:
        return EINVAL;
    }
}

addrinfo TcpHints(bool literal) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | (literal ? AI_NUMERICHOST : 0);
    return hints;
}

// Starts the lookup thread; it closes `doneSignal` (a pipe's write end) when it has finished.
void StartLookupThread(std::shared_ptr<PendingLookup> pending, LookupCall lookup, std::string host,
                       std::string service, int doneSignal) {
    ++gLookupsRunning;
    try {
        std::thread([pending = std::move(pending), lookup, host = std::move(host),
                     service = std::move(service), doneSignal]() mutable {
            const addrinfo hints = TcpHints(false);
            pending->status = lookup(host.c_str(), service.c_str(), &hints, &pending->found);
            pending->systemError = errno;
            pending->finished.store(true, std::memory_order_release);
            ::close(doneSignal); // the caller's poll() sees the pipe hang up
            pending.reset();
            --gLookupsRunning;
        }).detach();
    } catch (const std::system_error&) {
        --gLookupsRunning;
        ::close(doneSignal);
        throw;
    }
}

// Looks `host` up on a thread of its own and waits for it until `deadline`.
LookupResult LookUpWithin(const std::string& host, const std::string& service,
                          SteadyClock::time_point deadline) {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        return {errno, {}};
    }
    const FileDescriptor waitEnd(pipeEnds[0]);
    auto pending = std::make_shared<PendingLookup>();
    try {
        StartLookupThread(pending, sys().getaddrinfo, host, service, pipeEnds[1]);
    } catch (const std::system_error& error) {
        return {error.code().value(), {}};
    }
    const int ready = BoundedCall(deadline, [&] {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
        pollfd entry{waitEnd.Get(), POLLIN, 0};
        return sys().poll(&entry, 1, static_cast<int>(std::max<int64_t>(left.count(), 0)));
    });
    if (ready <= 0 || !pending->finished.load(std::memory_order_acquire)) {
        return {ready < 0 ? errno : ETIMEDOUT, {}};
    }
    const int reason = ReasonFor(pending->status, pending->systemError);
    return {reason, AddressList(std::exchange(pending->found, nullptr))};
}

LookupResult ConvertLiteral(const std::string& host, const std::string& service) {
    const addrinfo hints = TcpHints(true);
    addrinfo* found = nullptr;
    const int status = sys().getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    return {ReasonFor(status, errno), AddressList(found)};
}

// The parser accepted the literal, so only its zone can be refused: an interface this machine
// does not have (ENODEV), or a zone on an address that takes none, such as "::1%lo" (EINVAL).
int ZoneReason(const NetworkAddress& address, int reason) {
    const size_t percent = address.host.find('%');
    if (percent == std::string::npos || reason != ENOENT) {
        return reason;
    }
    return if_nametoindex(address.host.c_str() + percent + 1) == 0 ? ENODEV : EINVAL;
}

} // namespace

AddressList FindAddresses(const NetworkAddress& address, SteadyClock::time_point deadline,
                          std::chrono::milliseconds limit) {
    const std::string service = std::to_string(address.port);
    if (address.hostIsLiteral) {
        LookupResult result = ConvertLiteral(address.host, service);
        if (result.reason != 0) {
            throw NetworkError(NetworkStep::Connect, address, ZoneReason(address, result.reason));
        }
        return std::move(result.addresses);
    }
    LookupResult result = LookUpWithin(address.host, service, deadline);
    if (result.reason == 0 && result.addresses.Get() == nullptr) {
        result.reason = ENOENT;
    }
    if (result.reason != 0) {
        throw NetworkError(NetworkStep::FindName, address, result.reason, {}, limit);
    }
    return std::move(result.addresses);
}

std::string NumericHost(const addrinfo& entry) {
    char text[NI_MAXHOST] = {};
    if (getnameinfo(entry.ai_addr, entry.ai_addrlen, text, sizeof text, nullptr, 0,
                    NI_NUMERICHOST) != 0) {
        return {};
    }
    return text;
}

int NameLookupsRunning() {
    return gLookupsRunning.load();
}
