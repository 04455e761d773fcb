// SPDX-License-Identifier: MIT
#pragma once

#include "ports/dispatch.h"
#include "ports/failure_detail.h"
#include "ports/port_target.h"

#include <chrono>
#include <functional>

// A send whose thread stays inside a driver call past the call's deadline, in a wait that no
// signal ends, is given up by the front end that waits for it: it reports the send as the
// call's time-out would have, and starts no other send until the driver lets the thread go.

// How long past its deadline a driver call may stay before its send is given up. The watchdog
// interrupts such a call every few milliseconds, so a call still inside after this long is in
// a wait that signals do not end.
inline constexpr std::chrono::seconds kGiveUpAfter{1};

// Throws what the time-out of the call a send to `target` was given up in raises in `phase`;
// returns when every byte was out (the port was being closed): the send is done then.
void ThrowGivenUpFailure(const PortTarget& target, SendPhase phase,
                         std::chrono::milliseconds stallLimit);

// Throws the failure of a send refused because the send given up on `stuck` has not yet come
// back from its driver: the port is busy, with the detail of DescribeStuckDriver.
[[noreturn]] void ThrowStuckDriverBusy(const PortTarget& stuck);
FailureDetail DescribeStuckDriver(const PortTarget& stuck);

// Runs `send` on a thread of its own and waits for it; a failure it throws passes on. Returns
// false when it gave the send up (see kGiveUpAfter): its thread is cancelled and left behind,
// still using whatever `send` holds, so `send` must own what it uses.
bool RunGivingUpIfStuck(std::function<void()> send);
