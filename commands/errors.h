// SPDX-License-Identifier: MIT
#pragma once

#include <exception>
#include <string>

// Base of every failure an action can raise. The front end catches this type in one place and
// shows Message(); nothing else catches it.
class ActionError : public std::exception {
public:
    explicit ActionError(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }
    // What the printer said when it was asked after the failure, as one sentence; empty when
    // it was not asked.
    const std::string& PrinterReport() const noexcept { return printerReport_; }
    void SetPrinterReport(std::string report) { printerReport_ = std::move(report); }

private:
    std::string message_;
    std::string printerReport_;
};

// A question that cannot be asked of the port chosen (a speed search on a port without one).
class QueryError : public ActionError {
public:
    using ActionError::ActionError;
};

// A typed value that is no number.
class ConversionError : public ActionError {
public:
    using ActionError::ActionError;
};

// A failure of the device channel (a parallel port, a USB printer, a capture file). The code is
// the channel's own: 2 "File not found", 3, 4, 5, 101 "Disk full" have texts of their own; any
// other code reads "I/O error <code>".
class DeviceError : public ActionError {
public:
    explicit DeviceError(int code) : ActionError(MessageFor(code)), code_(code) {}
    int Code() const noexcept { return code_; }
    // The system's error number the failure came from; 0 for the channel's own codes.
    int SystemErrno() const noexcept { return errno_; }
    static std::string MessageFor(int code);
    // The failure for a system error number: ENOENT -> 2 "File not found", ENOTDIR and
    // ENAMETOOLONG -> 3, EMFILE and ENFILE -> 4, EACCES, EPERM and EROFS -> 5, ENOSPC -> 101;
    // any other errno keeps its number ("I/O error 5" for EIO, not the text of code 5).
    static DeviceError FromErrno(int errnum);

private:
    DeviceError(int code, int errnum, std::string message)
        : ActionError(std::move(message)), code_(code), errno_(errnum) {}
    int code_;
    int errno_ = 0;
};

// The step of the serial layer that failed; each has its own message text.
enum class SerialStep {
    OpenDevice,
    SetupQueues,
    SetLineSettings,
    SetTimeouts,
    ReadModemStatus,
    Write,
    Purge,
    Read, // reading what the printer sends back
};

// A failure of the serial layer: "<step text> (win error code: <errnum>)". The wording of the
// messages is kept as operators and their scripts know it.
class SerialPortError : public ActionError {
public:
    SerialPortError(SerialStep step, int errnum);
    SerialStep Step() const noexcept { return step_; }
    int ErrorNumber() const noexcept { return errnum_; }
    static std::string TextFor(SerialStep step);

private:
    SerialStep step_;
    int errnum_;
};
