// SPDX-License-Identifier: MIT
#include "ports/given_up_send.h"

#include "commands/errors.h"
#include "ports/network_channel.h"

#include <cerrno>

namespace {

// The error that `leg` raises with `errnum` when its port is opened or written.
[[noreturn]] void Throw(const PortTarget& target, SendPhase phase, int errnum,
                        std::chrono::milliseconds stallLimit) {
    const bool writing = phase == SendPhase::Writing;
    switch (target.leg) {
    case PortTarget::Leg::DeviceFile:
        throw DeviceError::FromErrno(errnum);
    case PortTarget::Leg::Serial:
        throw SerialPortError(writing ? SerialStep::Write : SerialStep::OpenDevice, errnum);
    case PortTarget::Leg::Network:
        break;
    }
    const NetworkAddress address = *ParseNetworkAddress(target.device);
    if (writing) {
        throw NetworkError(NetworkStep::Send, address, errnum, "", stallLimit);
    }
    throw NetworkError(NetworkStep::Connect, address, errnum);
}

} // namespace

void ThrowGivenUpFailure(const PortTarget& target, SendPhase phase,
                         std::chrono::milliseconds stallLimit) {
    if (phase != SendPhase::Closing) {
        Throw(target, phase, ETIMEDOUT, stallLimit);
    }
}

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
