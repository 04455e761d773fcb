// SPDX-License-Identifier: MIT
#include "ports/given_up_send.h"

#include "commands/errors.h"
#include "ports/network/network_channel.h"

#include <cerrno>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// The error that `leg` raises with `errnum` when its port is opened or written.
[[noreturn]] void Throw(const PortTarget& target, SendPhase phase, int errnum,
                        std::chrono::milliseconds stallLimit) {
    // Writing picks the write or send step; every other phase passed in is reported as opening or
    // connecting.
    const bool writing = phase == SendPhase::Writing;
    switch (target.leg) {
    // A device or file raises the same error class whatever the phase.
    case PortTarget::Leg::DeviceFile:
        throw DeviceError::FromErrno(errnum);
    case PortTarget::Leg::Serial:
        throw SerialPortError(writing ? SerialStep::Write : SerialStep::OpenDevice, errnum);
    case PortTarget::Leg::Network:
        break;
    }
    // The network error carries an address, so the target's device text is parsed back into one.
    const NetworkAddress address = *ParseNetworkAddress(target.device);
    if (writing) {
        // Carrying the stall limit keeps a nonzero limit's timeout on the "took nothing" row in
        // DescribeFailure, rather than the system-timeout row.
        throw NetworkError(NetworkStep::Send, address, errnum, "", stallLimit);
    }
    throw NetworkError(NetworkStep::Connect, address, errnum);
}

} // namespace

// A send given up while opening or writing is raised as ETIMEDOUT for that phase. In the Closing
// phase every byte was already out, so nothing is thrown and the call returns.
void ThrowGivenUpFailure(const PortTarget& target, SendPhase phase,
                         std::chrono::milliseconds stallLimit) {
    if (phase != SendPhase::Closing) {
        Throw(target, phase, ETIMEDOUT, stallLimit);
    }
}

// A driver still stuck in an earlier send is reported as the busy error of opening, EBUSY.
void ThrowStuckDriverBusy(const PortTarget& stuck) {
    Throw(stuck, SendPhase::Opening, EBUSY, {});
}

FailureDetail DescribeStuckDriver(const PortTarget& stuck) {
    const std::string where =
        stuck.name == stuck.device ? stuck.device : stuck.name + " (" + stuck.device + ")";
    return {where,
            "The send given up at its deadline is still inside the device's driver, which "
            "ignores every request to stop",
            "Unplug the device or switch it off; sending works again once its driver lets go",
            std::nullopt};
}

// The send runs on a detached thread while this call looks in every 50 ms. It returns true when
// the send ends, rethrowing its failure if it had one. It returns false once the thread's bounded
// call has overrun by more than kGiveUpAfter; it cancels that call and leaves the thread running.
bool RunGivingUpIfStuck(std::function<void()> send) {
    // Shared with the thread, which outlives this call when the send is given up.
    struct Shared {
        std::function<void()> send;
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        std::optional<BoundedCallThread> calls;
        std::exception_ptr failure;
    };
    // Both this call and the thread hold the shared state, so it lives until the later of the two
    // lets go.
    auto shared = std::make_shared<Shared>();
    shared->send = std::move(send);
    std::thread([shared] {
        try {
            {
                // The first bounded call starts the watchdog's thread; a thread that cannot
                // be started fails the send.
                std::lock_guard lock(shared->mutex);
                // `calls` is written under the mutex because the waiting loop reads it while
                // holding the same lock.
                shared->calls = BoundedCallThread::Current();
            }
            // The send runs without the lock, so the waiting loop can look at the overrun
            // meanwhile.
            shared->send();
        } catch (...) {
            // `failure` is written without the lock, but it is read only after `done` has been
            // seen under the mutex, which orders the two.
            shared->failure = std::current_exception();
        }
        std::lock_guard lock(shared->mutex);
        shared->done = true;
        shared->ended.notify_all();
    }).detach();
    std::unique_lock lock(shared->mutex);
    constexpr auto kLookEvery = std::chrono::milliseconds(50);
    // wait_for returns false only when 50 ms passed with `done` still false; the overrun is then
    // checked with the lock held.
    while (!shared->ended.wait_for(lock, kLookEvery, [&] { return shared->done; })) {
        // `calls` stays empty until the thread has set it, and until then the send cannot be given
        // up.
        if (shared->calls && shared->calls->Overrun() > kGiveUpAfter) {
            shared->calls->Cancel();
            // The thread may still be inside the driver; its copy of `shared` keeps the state
            // alive until it ends.
            return false;
        }
    }
    if (shared->failure) {
        std::rethrow_exception(shared->failure);
    }
    return true;
}
