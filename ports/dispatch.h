#pragma once

#include "commands/command_set.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

class DeviceMap;
class SerialPort;

// How far the send under way has got; written by the sending thread, read by any other.
struct SendProgress {
    std::atomic<int> piecesWritten{0};
    std::atomic<int64_t> bytesWritten{0};
    void Reset() {
        piecesWritten = 0;
        bytesWritten = 0;
    }
};

// Takes command bytes to the port named by the operator inputs, opening and closing it within
// the call. An empty port text, or one that is none of the six port names, brings the port
// notice and sends nothing. Failures (DeviceError, SerialPortError) pass out unchanged.
class PortDispatch : public PortSender {
public:
    PortDispatch(const OperatorInputs& inputs, NoticeBox& notice, const DeviceMap& devices,
                 SerialPort& serialPort,
                 std::chrono::milliseconds stallLimit = std::chrono::seconds(10))
        : inputs_(inputs), notice_(notice), devices_(devices), serialPort_(serialPort),
          stallLimit_(stallLimit) {}

    // Counts each piece written into `progress` (nullptr: none) from now on.
    void ReportProgressTo(SendProgress* progress) { progress_ = progress; }

    void Send(const Bytes& bytes) override;
    void SendPieces(const PieceProducer& produce) override;

    // Opens the device, writes each piece, closes it. A failure releases the device before it
    // passes on.
    void SendToParallelPort(const std::string& portName, const PieceProducer& produce);
    // Sets the port and the speed, opens, one write per piece, closes. A failed write leaves
    // the port open (unless the device itself has gone).
    void SendToSerialPort(const std::string& portName, const std::string& baudText,
                          const PieceProducer& produce);

private:
    const OperatorInputs& inputs_;
    NoticeBox& notice_;
    const DeviceMap& devices_;
    SerialPort& serialPort_;
    std::chrono::milliseconds stallLimit_;
    SendProgress* progress_ = nullptr;

    void Counted(const Bytes& piece);
};
