// SPDX-License-Identifier: MIT
#pragma once

#include "commands/command_set.h"
#include "ports/port_target.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

class ActionError;
class DeviceMap;
class SerialPort;

// Where a send is: before the port is open, writing, or closing once every byte is out.
enum class SendPhase { Opening, Writing, Closing };

// How far the send under way has got; written by the sending thread, read by any other.
struct SendProgress {
    std::atomic<int> piecesWritten{0};
    std::atomic<int64_t> bytesWritten{0};
    std::atomic<SendPhase> phase{SendPhase::Opening};
    void Reset() {
        piecesWritten = 0;
        bytesWritten = 0;
        phase = SendPhase::Opening;
    }
};

// Takes command bytes to the port named by the operator inputs (see ports/port_target.h),
// opening and closing it within the call, and opens that port for questions. A port text that
// names nothing brings the port notice and sends nothing. Failures (DeviceError,
// SerialPortError, NetworkError) pass out unchanged; a send the printer took nothing of carries
// what the printer said when asked, if a question was set (AskWhenStalled).
class PortDispatch : public PortSender, public PortAsker {
public:
    PortDispatch(const OperatorInputs& inputs, NoticeBox& notice, const DeviceMap& devices,
                 SerialPort& serialPort,
                 std::chrono::milliseconds stallLimit = std::chrono::seconds(10))
        : inputs_(inputs), notice_(notice), devices_(devices), serialPort_(serialPort),
          stallLimit_(stallLimit) {}

    std::chrono::milliseconds StallLimit() const { return stallLimit_; }
    // Counts each piece written into `progress` (nullptr: none) from now on.
    void ReportProgressTo(SendProgress* progress) { progress_ = progress; }

    void Send(const Bytes& bytes) override;
    void SendPieces(const PieceProducer& produce) override;
    void AskWhenStalled(StallQuestion question) override { stallQuestion_ = std::move(question); }
    // A serial port at the baud text's speed, a device opened as it is (nothing created), or
    // one connection to a network printer, closed again after `talk`.
    void Converse(const Conversation& talk) override;

    // Opens the device or file, writes each piece, closes it. A failure releases the device
    // before it passes on.
    void SendToDeviceFile(const std::string& path, const PieceProducer& produce);
    // Sets the port (a port name or a terminal's path) and the speed, opens, one write per
    // piece, closes. A failed write leaves the port open (unless the device itself has gone),
    // but let go (SerialPort::LetGo).
    void SendToSerialPort(const std::string& port, const std::string& baudText,
                          const PieceProducer& produce);
    // One connection to the network printer at `address`, every piece written in it.
    void SendToNetworkPrinter(const std::string& address, const PieceProducer& produce);

private:
    std::optional<PortTarget> TargetOrNotice();
    void AskSerialPort(const std::string& port, const std::string& baudText,
                       const Conversation& talk);
    void AskDeviceFile(const std::string& path, const Conversation& talk);
    void AskNetworkPrinter(const std::string& address, const Conversation& talk);
    // Sets what the printer says on `failure`, asked over `link`; a failure of the question
    // itself leaves `failure` as it was.
    void AddPrinterReport(ActionError& failure, PrinterLink& link);

    const OperatorInputs& inputs_;
    NoticeBox& notice_;
    const DeviceMap& devices_;
    SerialPort& serialPort_;
    std::chrono::milliseconds stallLimit_;
    SendProgress* progress_ = nullptr;
    StallQuestion stallQuestion_;

    void Counted(const Bytes& piece);
    void Reached(SendPhase phase);
};
