// SPDX-License-Identifier: MIT
#include "ports/dispatch.h"

#include "commands/errors.h"
#include "ports/device/device_channel.h"
#include "ports/device_map.h"
#include "ports/network/network_channel.h"
#include "ports/port_target.h"
#include "ports/printer_links.h"
#include "ports/serial/serial_port.h"

#include <cerrno>

namespace {

// How long asking the printer after a send it took nothing of may add to that send.
constexpr std::chrono::milliseconds kStallQuestionLimit{1000};

} // namespace

// The whole buffer goes through SendPieces as a single piece, so it takes the same port choice,
// phases and counting as a piece-by-piece send.
void PortDispatch::Send(const Bytes& bytes) {
    SendPieces([&bytes](const PieceWriter& write) { write(bytes); });
}

// The port the operator named, or the notice and nothing. An unknown name gets the notice too:
// silence would look like a successful print.
std::optional<PortTarget> PortDispatch::TargetOrNotice() {
    std::optional<PortTarget> target = ResolvePortText(inputs_.PortText(), devices_);
    if (!target) {
        notice_.ShowNotice(kPortNotice);
    }
    return target;
}

void PortDispatch::SendPieces(const PieceProducer& produce) {
    const std::optional<PortTarget> target = TargetOrNotice();
    // A missing target has already shown the notice, so the send ends here without throwing.
    if (!target) {
        return;
    }
    switch (target->leg) {
    case PortTarget::Leg::DeviceFile:
        SendToDeviceFile(target->device, produce);
        break;
    case PortTarget::Leg::Serial:
        SendToSerialPort(target->name, inputs_.BaudText(), produce);
        break;
    case PortTarget::Leg::Network:
        SendToNetworkPrinter(target->device, produce);
        break;
    }
}

void PortDispatch::SendToDeviceFile(const std::string& path, const PieceProducer& produce) {
    // Each phase is published before its step, so a progress reader seeing Opening, Writing or
    // Closing knows which step a failure came from.
    Reached(SendPhase::Opening);
    DeviceChannel channel = DeviceChannel::OpenForOutput(path, stallLimit_);
    Reached(SendPhase::Writing);
    produce([&](const Bytes& piece) {
        try {
            channel.Write(piece);
        } catch (DeviceError& failure) {
            // Only a stall of the write asks the printer why; the report is added to the same
            // exception, and the bare throw rethrows it with its own type. If it escapes, the
            // channel's destructor releases the device.
            if (failure.SystemErrno() == ETIMEDOUT) {
                DeviceLink link(channel);
                AddPrinterReport(failure, link);
            }
            throw;
        }
        // Counted only after Write returned: a failing piece is not counted, and for a
        // non-character file a counted piece may still wait in the channel until Close.
        Counted(piece);
    });
    Reached(SendPhase::Closing);
    // For anything but a character device the pieces are written here, so a stall or a broken
    // reader can still fail the send at this step.
    channel.Close();
}

void PortDispatch::SendToSerialPort(const std::string& portName, const std::string& baudText,
                                    const PieceProducer& produce) {
    // A port that a failure leaves open keeps no other program out once the send has ended.
    const struct LetGoAtEnd {
        SerialPort& port;
        ~LetGoAtEnd() { port.LetGo(); }
    } letGo{serialPort_};
    Reached(SendPhase::Opening);
    serialPort_.SetPort(portName);
    serialPort_.SetBaudRate(BaudRateFromText(baudText));
    serialPort_.Open();
    Reached(SendPhase::Writing);
    produce([this](const Bytes& piece) {
        try {
            serialPort_.Write(piece);
        } catch (SerialPortError& failure) {
            // The printer is asked only when the write itself timed out and the port is still open
            // to carry the questions.
            if (failure.Step() == SerialStep::Write && failure.ErrorNumber() == ETIMEDOUT &&
                serialPort_.IsOpen()) {
                SerialLink link(serialPort_); // lets the questions past the printer's XOFF
                AddPrinterReport(failure, link);
            }
            throw;
        }
        Counted(piece);
    });
    Reached(SendPhase::Closing);
    serialPort_.Close();
}

void PortDispatch::SendToNetworkPrinter(const std::string& address, const PieceProducer& produce) {
    NetworkLimits limits;
    // Only the stall limit comes from this dispatch; the other limits keep their NetworkLimits
    // defaults.
    limits.stall = stallLimit_;
    Reached(SendPhase::Opening);
    NetworkChannel channel = NetworkChannel::Connect(*ParseNetworkAddress(address), limits);
    Reached(SendPhase::Writing);
    produce([&](const Bytes& piece) {
        try {
            channel.Write(piece);
        } catch (NetworkError& failure) {
            if (failure.Step() == NetworkStep::Send && failure.Reason() == ETIMEDOUT &&
                failure.Limit() > std::chrono::milliseconds::zero()) {
                NetworkLink link(channel);
                AddPrinterReport(failure, link);
            }
            throw;
        }
        Counted(piece);
    });
    Reached(SendPhase::Closing);
    channel.Close();
}

void PortDispatch::AddPrinterReport(ActionError& failure, PrinterLink& link) {
    if (!stallQuestion_) {
        return;
    }
    try {
        // The questions are given a deadline one second from now, so asking adds little to a send
        // that has already stalled.
        failure.SetPrinterReport(stallQuestion_(link, SteadyClock::now() + kStallQuestionLimit));
    } catch (const ActionError&) {
        // The printer could not be asked (it hung up meanwhile): the failure stands as it is.
    }
}

void PortDispatch::Converse(const Conversation& talk) {
    const std::optional<PortTarget> target = TargetOrNotice();
    if (!target) {
        return;
    }
    switch (target->leg) {
    case PortTarget::Leg::DeviceFile:
        AskDeviceFile(target->device, talk);
        break;
    case PortTarget::Leg::Serial:
        AskSerialPort(target->name, inputs_.BaudText(), talk);
        break;
    case PortTarget::Leg::Network:
        AskNetworkPrinter(target->device, talk);
        break;
    }
}

void PortDispatch::AskSerialPort(const std::string& portName, const std::string& baudText,
                                 const Conversation& talk) {
    Reached(SendPhase::Opening);
    serialPort_.SetPort(portName);
    serialPort_.SetBaudRate(BaudRateFromText(baudText));
    serialPort_.Open();
    Reached(SendPhase::Writing);
    // On a failed question the port is closed before the failure goes on, and a failure of that
    // close is dropped so the first one reaches the caller.
    try {
        SerialLink link(serialPort_);
        talk(link);
    } catch (const ActionError&) {
        try {
            serialPort_.Close(); // a question that failed leaves no port open
        } catch (const ActionError&) {
            // The device is released all the same.
        }
        throw;
    }
    Reached(SendPhase::Closing);
    serialPort_.Close();
}

void PortDispatch::AskDeviceFile(const std::string& path, const Conversation& talk) {
    Reached(SendPhase::Opening);
    DeviceChannel channel = DeviceChannel::OpenForQuery(path);
    Reached(SendPhase::Writing);
    DeviceLink link(channel);
    // If the talk throws, the channel is left to its destructor, which releases the device.
    talk(link);
    Reached(SendPhase::Closing);
    channel.Close();
}

void PortDispatch::AskNetworkPrinter(const std::string& address, const Conversation& talk) {
    NetworkLimits limits;
    limits.stall = stallLimit_;
    Reached(SendPhase::Opening);
    NetworkChannel channel = NetworkChannel::Connect(*ParseNetworkAddress(address), limits);
    Reached(SendPhase::Writing);
    NetworkLink link(channel);
    talk(link);
    Reached(SendPhase::Closing);
    channel.Close();
}

void PortDispatch::Counted(const Bytes& piece) {
    if (progress_ != nullptr) {
        // Relaxed order: each counter stays exact, but nothing else is published through it, and a
        // reader may see pieces and bytes from different moments.
        progress_->piecesWritten.fetch_add(1, std::memory_order_relaxed);
        progress_->bytesWritten.fetch_add(static_cast<int64_t>(piece.size()),
                                          std::memory_order_relaxed);
    }
}

void PortDispatch::Reached(SendPhase phase) {
    if (progress_ != nullptr) {
        progress_->phase.store(phase, std::memory_order_relaxed);
    }
}
