// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

using SteadyClock = std::chrono::steady_clock;

// How long opening or closing a device may take: a driver that waits longer (a USB-serial
// adapter waiting for its closing time while the printer holds XOFF) is interrupted.
inline constexpr std::chrono::milliseconds kOpenCloseLimit{3000};

// A call handed to BoundedCall, without allocation: it refers to the caller's lambda.
class CallRef {
public:
    template <typename F>
    CallRef(F&& call) // NOLINT: made from any callable returning int
        : object_(const_cast<void*>(static_cast<const void*>(&call))), invoke_([](void* object) {
              return static_cast<int>((*static_cast<std::remove_reference_t<F>*>(object))());
          }) {}
    int operator()() const { return invoke_(object_); }

private:
    void* object_;
    int (*invoke_)(void*);
};

// The one place where the program bounds its waits on drivers.
//
// Every system call that a driver may keep waiting (open, write, poll, the drain, close) runs
// through BoundedCall with the deadline of its step. Should the call still be inside the driver
// when its deadline passes, a watchdog thread interrupts it with a signal, so that a driver that
// waits interruptibly (a tty drain, a close waiting for its closing time, a blocking write)
// returns at once. A cancelled thread's call is interrupted the same way at once.
//
// Returns what `call` returned, with its errno. At the deadline: -1 with errno ETIMEDOUT; after
// a cancellation: -1 with errno ECANCELED. An interrupted call is made again while time is left.
int BoundedCall(SteadyClock::time_point deadline, CallRef call);

// As BoundedCall, for a call that must be made exactly once (close: the descriptor is gone
// whatever it returns), also after a cancellation or past the deadline. An interrupted call
// returns -1 with EINTR.
int BoundedCallOnce(SteadyClock::time_point deadline, CallRef call);

// The bounded calls of one thread, as seen from another (the window watching its send thread).
class BoundedCallThread {
public:
    // The calling thread.
    static BoundedCallThread Current();

    // Its current and later bounded calls fail with ECANCELED until ClearCancel().
    void Cancel() const;
    void ClearCancel() const;
    bool Cancelled() const;
    // How long the thread has been inside one bounded call past that call's deadline; zero
    // when it is in none or still within time. A call that stays inside the driver long after
    // being interrupted is in a wait that signals cannot end.
    SteadyClock::duration Overrun() const;
    // The deadline of the call the thread is inside, if any.
    std::optional<SteadyClock::time_point> CallDeadline() const;

private:
    explicit BoundedCallThread(int slot) : slot_(slot) {}
    int slot_;
};
