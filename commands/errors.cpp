// SPDX-License-Identifier: MIT
#include "commands/errors.h"

#include <cerrno>

namespace {

// The channel's code for the errors that have a text of their own; 0 for the others.
int TableCodeForErrno(int errnum) {
    switch (errnum) {
    case ENOENT:
        return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
        return 3;
    case EMFILE:
    case ENFILE:
        return 4;
    case EACCES:
    case EPERM:
    case EROFS:
        return 5;
    case ENOSPC:
        return 101;
    default:
        return 0;
    }
}

} // namespace

std::string DeviceError::MessageFor(int code) {
    switch (code) {
    case 2:
        return "File not found";
    case 3:
        return "Invalid filename";
    case 4:
        return "Too many open files";
    case 5:
        return "File access denied";
    case 100:
        return "Read beyond end of file";
    case 101:
        return "Disk full";
    case 106:
        return "Invalid numeric input";
    default:
        return "I/O error " + std::to_string(code);
    }
}

DeviceError DeviceError::FromErrno(int errnum) {
    if (const int code = TableCodeForErrno(errnum)) {
        return DeviceError(code, errnum, MessageFor(code));
    }
    // Reported under its own number; a table text that happens to share it (EIO is 5, the
    // number of "File access denied") would name the wrong fault.
    return DeviceError(errnum, errnum, "I/O error " + std::to_string(errnum));
}

std::string SerialPortError::TextFor(SerialStep step) {
    switch (step) {
    case SerialStep::OpenDevice:
        return "Unable to open com port";
    case SerialStep::SetupQueues:
        return "SetupComm function failed";
    case SerialStep::SetLineSettings:
        return "SetCommState function failed";
    case SerialStep::SetTimeouts:
        return "SetCommTimeouts failed";
    case SerialStep::ReadModemStatus:
        return "GetCommModemStatus function failed";
    case SerialStep::Write:
        return "WriteFile function failed";
    case SerialStep::Purge:
        return "PurgeComm function failed";
    case SerialStep::Read:
        return "ReadFile function failed";
    }
    return "Unknown com port step";
}

SerialPortError::SerialPortError(SerialStep step, int errnum)
    : ActionError(TextFor(step) + " (win error code: " + std::to_string(errnum) + ")"), step_(step),
      errnum_(errnum) {}
