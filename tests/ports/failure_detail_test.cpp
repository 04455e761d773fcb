// SPDX-License-Identifier: MIT
// Every failure the program raises gets a detail a technician can act on: where, why in words,
// and the next step; and the status line's summary of each ending.
#include "commands/errors.h"
#include "ports/device_map.h"
#include "ports/failure_detail.h"
#include "ports/network/network_channel.h"
#include "ports/send_summary.h"
#include "tests/support/fake_operator.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <system_error>
#include <utility>
#include <vector>

namespace {

// One row of the failure table: the failure to throw, the port and value the context is built
// from, and the text the resulting detail must hold.
struct DetailCase {
    // Also becomes the generated test name, so it must stay unique and use only letters, digits or
    // underscores.
    std::string name;
    // Called once per test; anything it throws must derive from ActionError, or the catch below
    // does not match and the exception escapes the test.
    std::function<void()> raise; // throws the failure
    // Goes through the default DeviceMap(); the expected where texts show LPT1 shown as "LPT1
    // (/dev/lp0)" and COM1 as "COM1 (/dev/ttyS0)", while a typed path is shown unchanged.
    std::string port;            // the port text
    // Which typed value the failure concerns; {} leaves it value-initialized for the port
    // failures.
    FailureContext::Value value;
    // where is compared exactly, so "" demands an empty where; reason and advice only need to
    // contain their text.
    std::string where, reason, advice; // what the detail must hold ("" for where: none)
};

// Makes gtest print only the case name instead of the bytes of the whole struct, which holds a
// std::function.
void PrintTo(const DetailCase& c, std::ostream* out) {
    *out << c.name;
}

// Builds a thrower that copies the arguments into the lambda, so each call throws a fresh Error
// built from the same values; Raise<DeviceError>(105) deduces Args as int.
template <typename Error, typename... Args> std::function<void()> Raise(Args... args) {
    return [=] { throw Error(args...); };
}

// Thrower for a device failure built from an errno value through DeviceError::FromErrno.
std::function<void()> RaiseErrno(int errnum) {
    return [=] { throw DeviceError::FromErrno(errnum); };
}

// The table runs through device files, serial ports, network printers, queries the port cannot
// answer and typed values that do not convert.
const DetailCase kCases[] = {
    {"DeviceMissingPortName",
     RaiseErrno(ENOENT),
     "LPT1",
     {},
     "LPT1 (/dev/lp0)",
     "No such file or directory",
     "Set PRINTER_TEST_LPT1"},
    {"DeviceMissingPath",
     RaiseErrno(ENOENT),
     "/dev/usb/lp9",
     {},
     "/dev/usb/lp9",
     "No such file or directory",
     "Check the path"},
    {"DeviceNotDirectory",
     RaiseErrno(ENOTDIR),
     "/etc/passwd/x",
     {},
     "/etc/passwd/x",
     "runs through a file",
     "Check the path"},
    {"DeviceNameTooLong",
     RaiseErrno(ENAMETOOLONG),
     "LPT2",
     {},
     "LPT2 (/dev/lp1)",
     "too long",
     "path"},
    {"DeviceTooManyFiles",
     RaiseErrno(EMFILE),
     "LPT1",
     {},
     "LPT1 (/dev/lp0)",
     "Too many open files",
     "Close other programs"},
    {"DeviceDenied",
     RaiseErrno(EACCES),
     "/dev/usb/lp0",
     {},
     "/dev/usb/lp0",
     "Permission denied",
     "Join the group lp"},
    {"DeviceNotPermitted",
     RaiseErrno(EPERM),
     "LPT1",
     {},
     "LPT1 (/dev/lp0)",
     "Permission denied",
     "group lp"},
    {"DeviceReadOnly", RaiseErrno(EROFS), "/mnt/x", {}, "/mnt/x", "read-only", "writable"},
    {"DeviceNoReader",
     RaiseErrno(ENXIO),
     "/tmp/fifo",
     {},
     "/tmp/fifo",
     "No device or reader",
     "Switch the printer on"},
    {"DeviceBusy",
     RaiseErrno(EBUSY),
     "/dev/usb/lp0",
     {},
     "/dev/usb/lp0",
     "Another program",
     "Close the other program"},
    {"DeviceInUse",
     RaiseErrno(EWOULDBLOCK),
     "LPT2",
     {},
     "LPT2 (/dev/lp1)",
     "Another program is using the port",
     "Wait until the other program or send has finished"},
    {"DeviceFolder", RaiseErrno(EISDIR), "/tmp", {}, "/tmp", "folder", "Check the path"},
    {"DeviceReaderGone",
     RaiseErrno(EPIPE),
     "/tmp/fifo",
     {},
     "/tmp/fifo",
     "went away",
     "reads the FIFO"},
    {"DeviceFull",
     RaiseErrno(ENOSPC),
     "/dev/full",
     {},
     "/dev/full",
     "No space left",
     "Free some space"},
    {"DeviceTookNothing",
     RaiseErrno(ETIMEDOUT),
     "LPT1",
     {},
     "LPT1 (/dev/lp0)",
     "The printer took nothing for 10 s",
     "Check paper, cover and the printer's power"},
    {"DeviceIoError",
     RaiseErrno(EIO),
     "LPT1",
     {},
     "LPT1 (/dev/lp0)",
     "reported an error",
     "Check paper"},
    {"DeviceOther",
     RaiseErrno(EPROTO),
     "LPT1",
     {},
     "LPT1 (/dev/lp0)",
     "Protocol error",
     "Check the printer"},
    {"DeviceKindUnknown",
     Raise<DeviceError>(105),
     "LPT1",
     {},
     "LPT1 (/dev/lp0)",
     "",
     "Check the printer"},
    {"SerialMissingPortName",
     Raise<SerialPortError>(SerialStep::OpenDevice, ENOENT),
     "COM1",
     {},
     "COM1 (/dev/ttyS0)",
     "No such device",
     "Set PRINTER_TEST_COM1"},
    {"SerialDenied",
     Raise<SerialPortError>(SerialStep::OpenDevice, EACCES),
     "/dev/ttyUSB0",
     {},
     "/dev/ttyUSB0",
     "Permission denied",
     "Join the group dialout and log in again"},
    {"SerialHeld",
     Raise<SerialPortError>(SerialStep::OpenDevice, EBUSY),
     "COM2",
     {},
     "COM2 (/dev/ttyS1)",
     "holds the port",
     "Close the other program"},
    {"SerialLocked",
     Raise<SerialPortError>(SerialStep::OpenDevice, EAGAIN),
     "COM2",
     {},
     "COM2 (/dev/ttyS1)",
     "Another program is using the port",
     "modem manager"},
    {"SerialOpenTimeout",
     Raise<SerialPortError>(SerialStep::OpenDevice, ETIMEDOUT),
     "COM3",
     {},
     "COM3 (/dev/ttyS2)",
     "did not open the port",
     "Unplug the adapter"},
    {"SerialNotATerminal",
     Raise<SerialPortError>(SerialStep::SetLineSettings, ENOTTY),
     "COM4",
     {},
     "COM4 (/dev/ttyS3)",
     "not a serial port",
     "Set PRINTER_TEST_COM4"},
    {"SerialXoff",
     Raise<SerialPortError>(SerialStep::Write, ETIMEDOUT),
     "COM1",
     {},
     "COM1 (/dev/ttyS0)",
     "holds XOFF",
     "Check paper, cover and the printer's power"},
    {"SerialGone",
     Raise<SerialPortError>(SerialStep::Write, EIO),
     "COM1",
     {},
     "COM1 (/dev/ttyS0)",
     "went away",
     "Plug the printer in"},
    {"SerialOther",
     Raise<SerialPortError>(SerialStep::Purge, EINVAL),
     "COM1",
     {},
     "COM1 (/dev/ttyS0)",
     "Invalid argument",
     "Check the printer"},
    {"NetworkName",
     [] {
         // The address is parsed here and dereferenced without a check; the expected where
         // "p.local:9100" shows port 9100 added when none is typed.
         throw NetworkError(NetworkStep::FindName, *ParseNetworkAddress("tcp://p.local"), ENOENT);
     },
     "tcp://p.local",
     {},
     "p.local:9100",
     "does not know that name",
     "give its IP address"},
    {"NetworkNameService",
     [] {
         // Same step and address as the row before; only EAGAIN instead of ENOENT moves the reason
         // from an unknown name to an unreachable name service.
         throw NetworkError(NetworkStep::FindName, *ParseNetworkAddress("tcp://p.local"), EAGAIN);
     },
     "tcp://p.local",
     {},
     "p.local:9100",
     "name service cannot be reached",
     "network settings"},
    {"NetworkRefused",
     [] {
         throw NetworkError(NetworkStep::Connect, *ParseNetworkAddress("10.0.0.7"), ECONNREFUSED);
     },
     "10.0.0.7",
     {},
     "10.0.0.7:9100",
     "refused the connection",
     "serving another connection"},
    {"NetworkNoAnswer",
     [] { throw NetworkError(NetworkStep::Connect, *ParseNetworkAddress("10.0.0.7"), ETIMEDOUT); },
     "10.0.0.7",
     {},
     "10.0.0.7:9100",
     "No answer within 3 s",
     "the printer is on"},
    {"NetworkTookNothing",
     [] {
         // The ten seconds passed in show up in the reason as "10 s".
         throw NetworkError(NetworkStep::Send, *ParseNetworkAddress("10.0.0.7"), ETIMEDOUT, "",
                            std::chrono::seconds(10));
     },
     "10.0.0.7",
     {},
     "10.0.0.7:9100",
     "took nothing for 10 s",
     "Check paper"},
    {"NetworkTimedOutBySystem",
     [] { throw NetworkError(NetworkStep::Finish, *ParseNetworkAddress("10.0.0.7"), ETIMEDOUT); },
     "10.0.0.7",
     {},
     "10.0.0.7:9100",
     "The connection timed out",
     "network cable"},
    {"NetworkReset",
     [] { throw NetworkError(NetworkStep::Send, *ParseNetworkAddress("10.0.0.7"), ECONNRESET); },
     "10.0.0.7",
     {},
     "10.0.0.7:9100",
     "reset the connection",
     "the printer is on"},
    {"NetworkLinkLocalWithoutZone",
     [] { throw NetworkError(NetworkStep::Connect, *ParseNetworkAddress("[fe80::7]"), EINVAL); },
     "[fe80::7]",
     {},
     "[fe80::7]:9100",
     "cannot be used as written",
     "[fe80::1%eth0]"},
    // A question the port cannot answer is about the port, not about a typed value.
    {"SpeedSearchOnANetworkPrinter",
     Raise<QueryError>("Only a serial port has a speed to find"),
     "10.0.0.7",
     {},
     "10.0.0.7",
     "network printer has no line speed",
     "Choose a serial port"},
    {"SpeedSearchOnADevice",
     Raise<QueryError>("Only a serial port has a speed to find"),
     "LPT1",
     {},
     "LPT1 (/dev/lp0)",
     "device or a file has no line speed",
     "Choose a serial port"},
    {"TValue", Raise<ConversionError>("'$G' is not a valid integer value"), "COM1",
     FailureContext::Value::T, "", "hexadecimal", "Hexadecimal digits 0-9 and A-F only, 00 to 0F"},
    {"DefaultTValue", Raise<ConversionError>("'x' is not a valid integer value"), "COM1",
     FailureContext::Value::DefaultT, "", "whole number", "after $ or 0x"},
};

// Parameterized fixture; each instance receives one row of kCases through GetParam().
class FailureDetailTest : public testing::TestWithParam<DetailCase> {};

// Builds the context from fake inputs, runs the row's thrower and hands the caught failure with
// that context to DescribeFailure.
TEST_P(FailureDetailTest, WhereWhyAndWhatNext) {
    const DetailCase& c = GetParam();
    FakeInputs inputs;
    inputs.port = c.port;
    // Fixed for every row; only the rows about a typed value have their detail depend on it.
    inputs.tValue = "G";
    // The context is built before anything is thrown, so a failure inside ContextOf shows up as a
    // test error rather than as a caught failure.
    const FailureContext context = ContextOf(inputs, DeviceMap(), c.value);
    try {
        c.raise();
        // Reached only if the thrower returns normally.
        FAIL() << "nothing raised";
    } catch (const ActionError& failure) {
        const FailureDetail detail = DescribeFailure(failure, context);
        EXPECT_EQ(detail.where, c.where);
        // Substring checks leave room to reword around the key phrase; the detail text is printed
        // when it does not match.
        EXPECT_NE(detail.reason.find(c.reason), std::string::npos) << detail.reason;
        EXPECT_NE(detail.advice.find(c.advice), std::string::npos) << detail.advice;
        // Needed because find("") is always 0: for DeviceKindUnknown the row expects "", so
        // without this line an empty reason would pass.
        EXPECT_FALSE(detail.reason.empty());
        // Text() joins the parts of the detail; an empty part would leave a blank line, which this
        // rules out.
        EXPECT_EQ(detail.Text().find("\n\n"), std::string::npos) << detail.Text();
    }
}

// The lambda names each instance after its row, e.g.
// Failures/FailureDetailTest.WhereWhyAndWhatNext/DeviceBusy.
INSTANTIATE_TEST_SUITE_P(Failures, FailureDetailTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

// Called directly, with no port set, to check the start of the full text.
TEST(FailureDetailTest, TheTypedValueIsShownAsTyped) {
    FakeInputs inputs;
    inputs.tValue = "G";
    const FailureDetail detail =
        DescribeFailure(ConversionError("'$G' is not a valid integer value"),
                        ContextOf(inputs, DeviceMap(), FailureContext::Value::T));
    // rfind with position 0 only matches at the very start, so the text must begin with the typed
    // value in curly quotes: "G" as typed, not the "$G" of the message.
    EXPECT_EQ(detail.Text().rfind("Typed: \u201cG\u201d\n", 0), 0u) << detail.Text();
}

// Every reason the network channel raises reads in words, not as the system's errno text
// ("No such file or directory" for an unknown host name, "Broken pipe").
TEST(FailureDetailTest, NetworkReasonsAreInWords) {
    // Every step of the network channel with each errno listed for it; the loop below builds one
    // NetworkError per pair, 15 in all.
    const std::pair<NetworkStep, std::vector<int>> raised[] = {
        {NetworkStep::FindName, {ENOENT, EAGAIN, ETIMEDOUT}},
        {NetworkStep::Connect,
         {ECONNREFUSED, ETIMEDOUT, EHOSTUNREACH, ENETUNREACH, ENODEV, EINVAL}},
        {NetworkStep::Send, {ECONNRESET, EPIPE, ETIMEDOUT}},
        {NetworkStep::Finish, {ECONNRESET, EPIPE, ETIMEDOUT}},
    };
    FakeInputs inputs;
    inputs.port = "tcp://p.local";
    // Value::None because these failures do not concern a typed value.
    const FailureContext context = ContextOf(inputs, DeviceMap(), FailureContext::Value::None);
    for (const auto& [step, reasons] : raised) {
        for (const int reason : reasons) {
            const NetworkError error(step, *ParseNetworkAddress(inputs.port), reason);
            const std::string words = DescribeFailure(error, context).reason;
            // generic_category().message gives the system's text for the errno, e.g. "Connection
            // refused"; the reason must differ from it, and the step and errno are printed when it
            // does not.
            EXPECT_NE(words, std::generic_category().message(reason))
                << "step " << static_cast<int>(step) << ", errno " << reason;
        }
    }
}

// DescribeNotice turns the port text the user typed into a detail without any failure being
// thrown.
TEST(FailureDetailTest, TheNotice) {
    EXPECT_EQ(DescribeNotice("").reason, "No port is chosen");
    // A lowercase name is echoed as where, and the reason must mention that case matters.
    const FailureDetail unknown = DescribeNotice("com1");
    EXPECT_EQ(unknown.where, "com1");
    EXPECT_NE(unknown.reason.find("case included"), std::string::npos);
    // A blank the box does not show: the detail names it and shows where it is.
    for (const std::string text : {"127.0.0.1:9100 ", " COM1", "tcp://p.local\t"}) {
        const FailureDetail blank = DescribeNotice(text);
        // The curly quotes around the text make the blank visible at the edge of where.
        EXPECT_EQ(blank.where, "\u201c" + text + "\u201d");
        EXPECT_NE(blank.reason.find("blank"), std::string::npos) << text;
    }
    // A host name without tcp://, and a tcp:// text that is not a network printer.
    EXPECT_EQ(DescribeNotice("printer.local:9100").advice,
              "Type tcp://printer.local:9100, or the printer's IP address");
    // One text has no host before the port, the other an uppercase scheme and a port above 65535;
    // both must be reported as naming no network printer.
    for (const std::string text : {"tcp://:9100", "TCP://p.local:99999"}) {
        EXPECT_NE(DescribeNotice(text).reason.find("no network printer"), std::string::npos)
            << text;
    }
}

// Checks the one-line summaries built from a PortTarget of kind, name and device path.
TEST(SendSummaryTest, LinesForTheStatusLine) {
    const PortTarget com1{PortTarget::Leg::Serial, "COM1", "/dev/ttyUSB0"};
    const PortTarget lpt2{PortTarget::Leg::DeviceFile, "LPT2", "/dev/usb/lp0"};
    const PortTarget typed{PortTarget::Leg::Serial, "/dev/ttyACM0", "/dev/ttyACM0"};
    const PortTarget network{PortTarget::Leg::Network, "10.0.0.7", "10.0.0.7"};
    // One write leaves out the write count; a serial target adds its baud rate after the path.
    EXPECT_EQ(SentLine(com1, 4, 1, 19200), "Sent 4 bytes to COM1 (/dev/ttyUSB0, 19200 baud)");
    // 522 writes for 540 bytes shows the count; a device file gets no baud, though 19200 is
    // passed.
    EXPECT_EQ(SentLine(lpt2, 540, 522, 19200),
              "Sent 540 bytes in 522 writes to LPT2 (/dev/usb/lp0)");
    // When name and path are the same, the path is not repeated and the parentheses hold only the
    // baud rate.
    EXPECT_EQ(SentLine(typed, 6, 1, 9600), "Sent 6 bytes to /dev/ttyACM0 (9600 baud)");
    // A network target shows neither path nor baud rate.
    EXPECT_EQ(SentLine(network, 259, 1, 19200), "Sent 259 bytes to 10.0.0.7");
    // The failure message is appended unchanged after the port and its path.
    EXPECT_EQ(FailedLine(com1, "WriteFile function failed (win error code: 110)"),
              "Failed on COM1 (/dev/ttyUSB0): WriteFile function failed (win error code: 110)");
    // With no target, the line leaves out the " on ..." part.
    EXPECT_EQ(FailedLine(std::nullopt, "'$G' is not a valid integer value"),
              "Failed: '$G' is not a valid integer value");
    // An empty port text and an unknown one get different wording; the unknown one is quoted as
    // typed.
    EXPECT_EQ(NotSentLine(""), "Not sent: no port chosen");
    EXPECT_EQ(NotSentLine("COM5"), "Not sent: \u201cCOM5\u201d names no port");
}

} // namespace
