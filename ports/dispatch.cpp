// SPDX-License-Identifier: MIT
#include "ports/dispatch.h"

#include "ports/device_channel.h"
#include "ports/device_map.h"
#include "ports/network_channel.h"
#include "ports/port_target.h"
#include "ports/serial_port.h"

void PortDispatch::Send(const Bytes& bytes) {
    SendPieces([&bytes](const PieceWriter& write) { write(bytes); });
}

void PortDispatch::SendPieces(const PieceProducer& produce) {
    const std::optional<PortTarget> target = ResolvePortText(inputs_.PortText(), devices_);
    if (!target) {
        // An unknown name gets the notice too: silence would look like a successful print.
        notice_.ShowNotice(kPortNotice);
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
    Reached(SendPhase::Opening);
    DeviceChannel channel = DeviceChannel::OpenForOutput(path, stallLimit_);
    Reached(SendPhase::Writing);
    produce([&](const Bytes& piece) {
        channel.Write(piece);
        Counted(piece);
    });
    Reached(SendPhase::Closing);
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
        serialPort_.Write(piece);
        Counted(piece);
    });
    Reached(SendPhase::Closing);
    serialPort_.Close();
}

void PortDispatch::SendToNetworkPrinter(const std::string& address, const PieceProducer& produce) {
    NetworkLimits limits;
    limits.stall = stallLimit_;
    Reached(SendPhase::Opening);
    NetworkChannel channel = NetworkChannel::Connect(*ParseNetworkAddress(address), limits);
    Reached(SendPhase::Writing);
    produce([&](const Bytes& piece) {
        channel.Write(piece);
        Counted(piece);
    });
    Reached(SendPhase::Closing);
    channel.Close();
}

void PortDispatch::Counted(const Bytes& piece) {
    if (progress_ != nullptr) {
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
