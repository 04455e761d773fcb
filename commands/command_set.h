// SPDX-License-Identifier: MIT
#pragma once

#include "commands/bytes.h"
#include "commands/printer_link.h"

#include <functional>
#include <string>

// What the actions read from the front end at the moment they run.
class OperatorInputs {
public:
    virtual ~OperatorInputs() = default;
    virtual std::string PortText() const = 0;          // where to send
    virtual std::string BaudText() const = 0;          // the line speed of a serial port
    virtual std::string TValueText() const = 0;        // the T value, typed in hexadecimal
    virtual std::string DefaultTValueText() const = 0; // the t value
    virtual bool AdditionalCommandTicked() const = 0;  // "Additional Command"
};

// Shows a text to the operator and returns once the operator has closed it.
class NoticeBox {
public:
    virtual ~NoticeBox() = default;
    virtual void ShowNotice(const std::string& text) = 0;
};

// Hands one piece of a stream to the open port as one write; throws on failure.
using PieceWriter = std::function<void(const Bytes& piece)>;
// Produces a stream piece by piece through the writer it is given.
using PieceProducer = std::function<void(const PieceWriter& write)>;

// Takes command bytes to the port named by the operator inputs.
class PortSender {
public:
    virtual ~PortSender() = default;
    // One string of bytes in one write.
    virtual void Send(const Bytes& bytes) = 0;
    // A stream of many writes within one opening of the port; `produce` runs only once the
    // port is open, and a failed write ends it.
    virtual void SendPieces(const PieceProducer& produce) = 0;
    // What to ask the printer, on the port still open, when a send fails because the printer
    // takes nothing; its answer goes with the failure (ActionError::PrinterReport). A sender
    // that cannot ask ignores it.
    virtual void AskWhenStalled(StallQuestion /*question*/) {}
};

// The printer actions. Each reads its inputs when it runs, builds its bytes and hands them to
// the sender; every failure (ConversionError, DeviceError, SerialPortError, ...) passes out
// unchanged.
class CommandSet {
public:
    // Has the sender ask the printer what is wrong when it takes nothing of a send.
    CommandSet(const OperatorInputs& inputs, NoticeBox& notice, PortSender& sender);

    void PrintTestPage(); // an empty port text brings the notice before anything is built
    void PulseDrawer();
    void CutPaper();
    void PrintH();      // builds even when the port text is empty
    void SetT();        // converts the T value before the port text is looked at
    void SetDefaultT(); // looks at the port text before the t value is read
    // The character chart: codes 0x80-0xFF in four print modes, then a cut; 540 bytes in 522
    // writes within one opening of the port. The mode pieces are built in commandBuffer.
    void PrintCodePage();
    static constexpr int kCodePageWrites = 522;

    // The bytes last built by the test page, Print H, Set T and the chart's mode pieces, and
    // by Set t. An action replaces the whole content before it sends; one that fails before
    // building leaves the earlier content.
    Bytes commandBuffer;
    Bytes defaultTBuffer;

private:
    bool PortTextEmpty();
    void WriteChart(const PieceWriter& write);

    const OperatorInputs& inputs_;
    NoticeBox& notice_;
    PortSender& sender_;
};
