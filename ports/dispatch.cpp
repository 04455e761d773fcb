#include "ports/dispatch.h"

#include "ports/device_channel.h"
#include "ports/device_map.h"
#include "ports/serial_port.h"

void PortDispatch::Send(const Bytes& bytes) {
    SendPieces([&bytes](const PieceWriter& write) { write(bytes); });
}

void PortDispatch::SendPieces(const PieceProducer& produce) {
    const std::string portText = inputs_.PortText();
    const PortName* port = FindPortName(portText);
    if (port == nullptr) {
        // An unknown name gets the notice too: silence would look like a successful print.
        notice_.ShowNotice(kPortNotice);
        return;
    }
    if (port->kind == PortKind::Parallel) {
        SendToParallelPort(port->name, produce);
    } else {
        SendToSerialPort(port->name, inputs_.BaudText(), produce);
    }
}

void PortDispatch::SendToParallelPort(const std::string& portName, const PieceProducer& produce) {
    DeviceChannel channel = DeviceChannel::OpenForOutput(devices_.DeviceFor(portName), stallLimit_);
    produce([&](const Bytes& piece) {
        channel.Write(piece);
        Counted(piece);
    });
    channel.Close();
}

void PortDispatch::SendToSerialPort(const std::string& portName, const std::string& baudText,
                                    const PieceProducer& produce) {
    serialPort_.SetPort(portName);
    serialPort_.SetBaudRate(BaudRateFromText(baudText));
    serialPort_.Open();
    produce([this](const Bytes& piece) {
        serialPort_.Write(piece);
        Counted(piece);
    });
    serialPort_.Close();
}

void PortDispatch::Counted(const Bytes& piece) {
    if (progress_ != nullptr) {
        progress_->piecesWritten.fetch_add(1, std::memory_order_relaxed);
        progress_->bytesWritten.fetch_add(static_cast<int64_t>(piece.size()),
                                          std::memory_order_relaxed);
    }
}
