// SPDX-License-Identifier: MIT
#include "ports/failure_detail.h"

#include "commands/command_set.h"
#include "commands/errors.h"
#include "ports/network/network_channel.h"
#include "ports/port_notice.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

namespace {

// Which kind of failure a row describes: Device, Serial and Network rows are chosen by the error's
// class, Question rows by a QueryError, and Value rows by any other failure, which is taken to be
// a typed value that could not be converted.
enum class Family { Device, Serial, Network, Question, Value };
// A row code that matches every code; errno values are positive, so neither this nor
// kSystemTimedOut can clash with a real one.
constexpr int kAnyCode = -1;
// A network send timed out by the system (its retransmissions went unanswered), not by a limit
// of ours: the printer or the way to it went silent.
constexpr int kSystemTimedOut = -2;

// One kind of failure. `code`: the device channel's code, the serial or network errno, or
// kAnyCode; `step`: the serial or network step, or for a question the kind of port (-1: any). In
// the advice "{access}" becomes the advice on a device this user may not open and "{mapping}" the
// advice on the port's mapping.
struct DetailRow {
    Family family;
    // For Value rows this column holds the FailureContext::Value as an int, and for Question rows
    // the port's leg, so one column serves all five families.
    int step;
    int code;
    const char* reason; // nullptr: the system's text for the code
    const char* advice;
};

// A row step that matches every step; it is also passed as the looked-up step when a question has
// no resolved target.
constexpr int kAnyStep = -1;
// These three casts let serial steps, network steps and port legs share the int step column of the
// table.
constexpr int Step(SerialStep step) {
    return static_cast<int>(step);
}
constexpr int NetStep(NetworkStep step) {
    return static_cast<int>(step);
}
constexpr int LegOf(PortTarget::Leg leg) {
    return static_cast<int>(leg);
}

// Find takes the first row that matches, so within each family the specific rows come before the
// broader ones. For example, the Receive/EPIPE row must stay above the any-step EPIPE row, and
// each family ends with a row for any step and any code.
const std::vector<DetailRow>& Table() {
    static const std::vector<DetailRow> rows{
        {Family::Device, kAnyStep, ENOENT, "No such file or directory", "{mapping}"},
        {Family::Device, kAnyStep, ENOTDIR, "The path runs through a file", "Check the path"},
        {Family::Device, kAnyStep, ENAMETOOLONG, "The path is too long", "Check the path"},
        {Family::Device, kAnyStep, EMFILE, "Too many open files",
         "Close other programs and try again"},
        {Family::Device, kAnyStep, EACCES, "Permission denied", "{access}"},
        {Family::Device, kAnyStep, EPERM, "Permission denied", "{access}"},
        {Family::Device, kAnyStep, EROFS, "The file system is read-only",
         "Choose a file on a writable disk"},
        {Family::Device, kAnyStep, ENXIO, "No device or reader answers at that path",
         "Switch the printer on and check its cable, or start the program that reads the FIFO"},
        {Family::Device, kAnyStep, EBUSY, "Another program is using the device",
         "Close the other program and try again"},
        {Family::Device, kAnyStep, EWOULDBLOCK, "Another program is using the port",
         "Wait until the other program or send has finished, or close it, and try again"},
        {Family::Device, kAnyStep, EISDIR, "That is a folder, not a device", "{mapping}"},
        {Family::Device, kAnyStep, EPIPE, "The reader at the other end went away",
         "Start the program that reads the FIFO again"},
        {Family::Device, kAnyStep, ENOSPC, "No space left on the device",
         "Free some space, or choose another file"},
        {Family::Device, kAnyStep, ETIMEDOUT, "The printer took nothing for 10 s",
         "Check paper, cover and the printer's power"},
        {Family::Device, kAnyStep, EIO, "The printer reported an error or went away",
         "Check paper, cover, the cable and the printer's power"},
        {Family::Device, kAnyStep, kAnyCode, nullptr, "Check the printer, its cable and its power"},
        {Family::Serial, Step(SerialStep::OpenDevice), ENOENT, "No such device", "{mapping}"},
        {Family::Serial, Step(SerialStep::OpenDevice), EACCES, "Permission denied", "{access}"},
        {Family::Serial, Step(SerialStep::OpenDevice), EBUSY,
         "Another program holds the port for itself", "Close the other program and try again"},
        {Family::Serial, Step(SerialStep::OpenDevice), EAGAIN, "Another program is using the port",
         "Close the other program (a terminal, a modem manager) and try again"},
        {Family::Serial, Step(SerialStep::OpenDevice), ETIMEDOUT,
         "The driver did not open the port within 3 s",
         "Unplug the adapter, plug it in again and try again"},
        {Family::Serial, kAnyStep, ENOTTY, "The device is not a serial port", "{mapping}"},
        {Family::Serial, Step(SerialStep::Write), ETIMEDOUT,
         "The printer took nothing within the time allowed (it holds XOFF)",
         "Check paper, cover and the printer's power"},
        {Family::Serial, kAnyStep, EIO, "The device went away (unplugged or switched off)",
         "Plug the printer in or switch it on, and try again"},
        {Family::Serial, kAnyStep, kAnyCode, nullptr, "Check the printer, its cable and its power"},
        {Family::Network, NetStep(NetworkStep::FindName), ENOENT,
         "The name service does not know that name",
         "Check the printer's name, or give its IP address"},
        {Family::Network, NetStep(NetworkStep::FindName), EAGAIN,
         "The name service cannot be reached",
         "Check this computer's network settings, or give the printer's IP address"},
        {Family::Network, NetStep(NetworkStep::FindName), ETIMEDOUT,
         "The name service did not answer in time",
         "Check this computer's network settings, or give the printer's IP address"},
        {Family::Network, NetStep(NetworkStep::FindName), kAnyCode, nullptr,
         "Check the printer's name, or give its IP address"},
        {Family::Network, NetStep(NetworkStep::Connect), ECONNREFUSED,
         "The printer refused the connection",
         "It may be serving another connection: wait and try again, and check the port number "
         "(9100 for most printers)"},
        {Family::Network, NetStep(NetworkStep::Connect), ETIMEDOUT, "No answer within 3 s",
         "Check the address, the cable and that the printer is on"},
        {Family::Network, NetStep(NetworkStep::Connect), EHOSTUNREACH,
         "The printer cannot be reached",
         "Check the address, the cable and that the printer is on"},
        {Family::Network, NetStep(NetworkStep::Connect), ENETUNREACH,
         "No network of this computer leads there",
         "Check the address and this computer's network settings"},
        {Family::Network, NetStep(NetworkStep::Connect), ENODEV,
         "This computer has no network interface of that name",
         "Check the name after % in the address (\"ip link\" lists the interfaces)"},
        {Family::Network, NetStep(NetworkStep::Connect), EINVAL,
         "The address cannot be used as written",
         "A link-local address (fe80::...) needs its network interface after %, as in "
         "[fe80::1%eth0]; no other address takes one"},
        {Family::Network, kAnyStep, ECONNRESET, "The printer reset the connection",
         "Check that the printer is on and shows no error, then send again"},
        {Family::Network, NetStep(NetworkStep::Receive), EPIPE,
         "The printer closed the connection while it was being asked",
         "Check that the printer is on and shows no error, then ask again"},
        {Family::Network, kAnyStep, EPIPE,
         "The printer closed the connection before it had taken everything",
         "Check that the printer is on and shows no error, then send again"},
        {Family::Network, kAnyStep, ETIMEDOUT, "The printer took nothing for 10 s",
         "Check paper, cover and the printer's power"},
        {Family::Network, kAnyStep, kSystemTimedOut,
         "The connection timed out: the printer stopped answering",
         "Check the printer's power, its network cable and this computer's network connection"},
        {Family::Network, kAnyStep, kAnyCode, nullptr,
         "Check the address, the cable and that the printer is on"},
        {Family::Question, LegOf(PortTarget::Leg::Network), kAnyCode,
         "A network printer has no line speed to search for",
         "Choose a serial port (COM1 to COM4, or a /dev/tty... path) to find its speed"},
        {Family::Question, kAnyStep, kAnyCode,
         "A printer device or a file has no line speed to search for",
         "Choose a serial port (COM1 to COM4, or a /dev/tty... path) to find its speed"},
        {Family::Value, static_cast<int>(FailureContext::Value::T), kAnyCode,
         "The T value is typed in hexadecimal, without $ or 0x",
         "Hexadecimal digits 0-9 and A-F only, 00 to 0F"},
        {Family::Value, static_cast<int>(FailureContext::Value::DefaultT), kAnyCode,
         "The t value is a whole number",
         "Digits with an optional sign (0 to 255), or hexadecimal after $ or 0x"},
        {Family::Value, kAnyStep, kAnyCode, "Not a number", "Type a number"},
    };
    return rows;
}

// Scans the rows in order. Serial, Write, ETIMEDOUT skips the OpenDevice/ETIMEDOUT row because its
// step differs and lands on the Write row. Serial, Write, EACCES reaches the Serial row for any
// step and any code. Each of the five families has such a row, so the loop returns before the last
// line for every family.
const DetailRow& Find(Family family, int step, int code) {
    for (const DetailRow& row : Table()) {
        if (row.family == family && (row.step == kAnyStep || row.step == step) &&
            (row.code == kAnyCode || row.code == code)) {
            return row;
        }
    }
    return Table().back();
}

// Replaces only the first occurrence of `key`; without one the text comes back unchanged.
std::string Replace(std::string text, const std::string& key, const std::string& value) {
    const size_t at = text.find(key);
    return at == std::string::npos ? text : text.replace(at, key.size(), value);
}

// With no resolved target this is the raw port text. Otherwise it is the name, with the device
// added in brackets when the two differ, as in "COM1 (/dev/ttyUSB0)". A path typed as it is
// appears once.
std::string Where(const FailureContext& context) {
    if (!context.target) {
        return context.portText;
    }
    const PortTarget& target = *context.target;
    return target.name == target.device ? target.device : target.name + " (" + target.device + ")";
}

// Advice on where the port leads: the mapping of a port name, else the path itself.
std::string MappingAdvice(const FailureContext& context) {
    // Only a port name (not a path starting with '/') that maps to a different device, on a serial
    // or device leg, gets the setting advice. Name "COM1" with device "/dev/ttyS0" gives "Set
    // PRINTER_TEST_COM1 ...".
    if (context.target && !context.target->name.starts_with('/') &&
        context.target->name != context.target->device &&
        context.target->leg != PortTarget::Leg::Network) {
        return "Set PRINTER_TEST_" + context.target->name +
               " to the printer's device, or choose a connected device from the list";
    }
    return "Check the path, or choose a connected device from the list";
}

// Advice on a device this user may not open, from its owner, group and mode: the group to join
// where that would do, else who may open it. Where the node cannot be looked at, the group that
// owns such devices on Debian.
std::string AccessAdvice(const FailureContext& context, bool serial) {
    // Serial ports fall back to dialout and printer devices to lp.
    const std::string usualGroup = serial ? "dialout" : "lp";
    const std::string joinUsual = "Join the group " + usualGroup + " and log in again";
    // With no target or a network leg there is no node to look at.
    if (!context.target || context.target->leg == PortTarget::Leg::Network) {
        return joinUsual;
    }
    const std::string& path = context.target->device;
    struct stat node {};
    // EACCES from stat means the node itself cannot be reached, so no group can be judged; any
    // other stat failure falls back to the usual group.
    if (::stat(path.c_str(), &node) != 0) {
        return errno == EACCES ? "Ask the administrator for access to " + path : joinUsual;
    }
    // A serial port must be both read and written; a device or file only written.
    const NodeAccess access =
        JudgeNodeAccess(node, serial ? kMayRead | kMayWrite : kMayWrite, context.who);
    // Where JudgeNodeAccess names a group, joining it is the advice before anything else.
    if (access.groupToJoin) {
        return "Join the group " + GroupNameOf(*access.groupToJoin) + " and log in again";
    }
    if (access.allowed) { // its mode lets us in: an access list or a security policy does not
        return "Ask the administrator for access to " + path;
    }
    // Here the user owns the node but its mode shuts them out, so they can change it themselves.
    if (node.st_uid == context.who.uid) {
        return std::string("Give yourself the right to use it: chmod ") +
               (serial ? "u+rw " : "u+w ") + path;
    }
    return "Only its owner, " + UserNameOf(node.st_uid) +
           ", may use it: ask the administrator for access to " + path;
}

// The reason is the row's text, or else the system's message for `code`. "{access}" is replaced
// only when it is the whole advice, while "{mapping}" is replaced wherever it first appears.
// Question and Value rows all carry a reason, so the 0 passed for them as the code is never turned
// into a message.
FailureDetail Fill(const DetailRow& row, int code, const FailureContext& context, bool serial) {
    FailureDetail detail;
    detail.where = Where(context);
    detail.reason = row.reason != nullptr ? row.reason : std::generic_category().message(code);
    detail.advice = row.advice;
    if (detail.advice == "{access}") {
        detail.advice = AccessAdvice(context, serial);
    }
    detail.advice = Replace(detail.advice, "{mapping}", MappingAdvice(context));
    return detail;
}

} // namespace

// The target is resolved from the port text through the device map. The typed value is kept only
// for T and DefaultT. `who` is not among the four values given, so it keeps its default, the
// process's own credentials.
FailureContext ContextOf(const OperatorInputs& inputs, const DeviceMap& devices,
                         FailureContext::Value value) {
    FailureContext context{inputs.PortText(), ResolvePortText(inputs.PortText(), devices), value,
                           ""};
    if (value == FailureContext::Value::T) {
        context.typedValue = inputs.TValueText();
    } else if (value == FailureContext::Value::DefaultT) {
        context.typedValue = inputs.DefaultTValueText();
    }
    return context;
}

namespace {

// The failure's class is tried in order: device, serial, network, then question. Any other class
// is described as a typed value that could not be converted.
FailureDetail DescribeWithoutPrinter(const ActionError& failure, const FailureContext& context) {
    if (const auto* device = dynamic_cast<const DeviceError*>(&failure)) {
        const int code = device->SystemErrno();
        // Device rows ignore the step; only the code picks the row.
        return Fill(Find(Family::Device, kAnyStep, code), code, context, false);
    }
    if (const auto* serial = dynamic_cast<const SerialPortError*>(&failure)) {
        const int code = serial->ErrorNumber();
        return Fill(Find(Family::Serial, Step(serial->Step()), code), code, context, true);
    }
    if (const auto* network = dynamic_cast<const NetworkError*>(&failure)) {
        const int step = static_cast<int>(network->Step());
        // A timeout while sending or finishing with a zero limit was the system's own, so it maps
        // to kSystemTimedOut. With a limit set (e.g. 10000 ms) the code stays ETIMEDOUT and
        // matches "The printer took nothing for 10 s".
        const bool sending =
            network->Step() == NetworkStep::Send || network->Step() == NetworkStep::Finish;
        const int code = sending && network->Reason() == ETIMEDOUT &&
                                 network->Limit() == std::chrono::milliseconds::zero()
                             ? kSystemTimedOut
                             : network->Reason();
        FailureDetail detail = Fill(Find(Family::Network, step, code), code, context, false);
        // The address inside the network error replaces the port text as the place shown.
        detail.where = network->Address().Text();
        return detail;
    }
    if (dynamic_cast<const QueryError*>(&failure) != nullptr) {
        // The Network question row is picked only when the target is on the network leg. With no
        // target, kAnyStep matches no leg, so the lookup reaches the device-or-file row.
        const int leg = context.target ? LegOf(context.target->leg) : kAnyStep;
        return Fill(Find(Family::Question, leg, kAnyCode), 0, context, false);
    }
    // Value::None matches neither the T row nor the DefaultT row, so it gets "Not a number".
    FailureDetail detail =
        Fill(Find(Family::Value, static_cast<int>(context.value), kAnyCode), 0, context, false);
    // A typed value concerns no port, so Text() leaves out the Port line; `typed` is set even when
    // the typed text is empty.
    detail.where.clear();
    detail.typed = context.typedValue;
    return detail;
}

} // namespace

FailureDetail DescribeFailure(const ActionError& failure, const FailureContext& context) {
    FailureDetail detail = DescribeWithoutPrinter(failure, context);
    // The printer's report is added after the table lookup, so every family shows it the same way.
    detail.printerSays = failure.PrinterReport();
    return detail;
}

// Notice details have no typed value and no printer report.
FailureDetail DescribeNotice(const std::string& portText) {
    NoticeAdvice notice = AdviseOnPortText(portText);
    return {std::move(notice.where), std::move(notice.reason), std::move(notice.advice),
            std::nullopt};
}

// Example: "Port: COM1 (/dev/ttyS0)\nReason: Permission denied\nJoin the group dialout and log in
// again." The printer's words and the advice each get a closing period, and the text ends without
// a newline.
std::string FailureDetail::Text() const {
    std::string text;
    if (!where.empty()) {
        text += "Port: " + where + "\n";
    }
    if (typed) {
        text += "Typed: \u201c" + *typed + "\u201d\n";
    }
    text += "Reason: " + reason + "\n";
    if (!printerSays.empty()) {
        text += printerSays + ".\n";
    }
    text += advice + ".";
    return text;
}
