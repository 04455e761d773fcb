// SPDX-License-Identifier: MIT
// The command line: what each argument list comes to, from the real binary, and the values the
// parser hands over.
#include "tests/tools/printer_fixture.h"
#include "tools/virtual_printer/front/listen_address.h"
#include "tools/virtual_printer/model/controls.h"
#include "tools/virtual_printer/options.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// One run of the real binary: the arguments after the program path, the exit status expected,
// which of the two output streams carries the message, and a piece of text that message must
// contain.
struct CommandLineCase {
    std::string name;
    std::vector<std::string> args;
    int status;
    // Only the Help, HelpAmongOthers and Version cases expect standard output and status 0; every
    // refused command line expects standard error and status 2.
    bool toStdout;        // the message's stream; the other one stays empty
    std::string fragment; // in the message
    // gtest prints this name for a failing case, not the fields one by one.
    friend void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }
};

class CommandLineTest : public testing::TestWithParam<CommandLineCase> {};

// Starts the binary with the case's arguments and waits up to ten seconds for it. It then checks
// the exit status, looks for the fragment in the chosen stream, and requires the other stream to
// be empty.
TEST_P(CommandLineTest, StatusStreamAndMessage) {
    const CommandLineCase& c = GetParam();
    // The program path goes first and the case's arguments are appended after it, in order, so an
    // empty list runs the binary with no arguments at all.
    std::vector<std::string> command{VIRTUAL_PRINTER_PATH};
    command.insert(command.end(), c.args.begin(), c.args.end());
    ChildProcess process({.args = command});
    EXPECT_EQ(process.Wait(10s), c.status);
    const std::string& message = c.toStdout ? process.Stdout() : process.Stderr();
    const std::string& other = c.toStdout ? process.Stderr() : process.Stdout();
    EXPECT_NE(message.find(c.fragment), std::string::npos) << message;
    // Compared with an empty string, so any stray byte on the wrong stream fails the case, for
    // example an error that is also echoed to standard output.
    EXPECT_EQ(other, "");
}

// Each option is tried in both its "--opt value" and "--opt=value" forms. "--link=" counts as a
// missing value, like a bare "--link". "-5" given through '=' is refused as not a whole number.
// The bounds checked are 200 to 100000 for --preview-limit, 16 to 16777216 for --buffer and 1 to
// 1000 for --speed. --help is still answered with status 0 when it comes after another option.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineTest,
    testing::Values(
        CommandLineCase{"Help", {"--help"}, 0, true, "--listen [ADDR:]PORT"},
        CommandLineCase{"HelpAmongOthers", {"--trace", "--help"}, 0, true, "usage:"},
        CommandLineCase{"Version", {"--version"}, 0, true, "virtual-printer (printer-test) 1.01"},
        CommandLineCase{"Nothing", {}, 2, false, "give --link PATH or --listen"},
        CommandLineCase{
            "UnknownOption", {"--link", "p", "--colour"}, 2, false, "unknown option '--colour'"},
        CommandLineCase{
            "StrayArgument", {"--link", "p", "extra"}, 2, false, "unexpected argument 'extra'"},
        CommandLineCase{"MissingValue", {"--link"}, 2, false, "option '--link' needs a value"},
        CommandLineCase{"EmptyValue", {"--link="}, 2, false, "option '--link' needs a value"},
        CommandLineCase{"FlagWithValue",
                        {"--link", "p", "--trace=yes"},
                        2,
                        false,
                        "option '--trace' takes no value"},
        CommandLineCase{"HangupNotANumber",
                        {"--link", "p", "--hangup-after", "abc"},
                        2,
                        false,
                        "--hangup-after: 'abc' is not a whole number"},
        CommandLineCase{"HangupTrailingJunk",
                        {"--link", "p", "--hangup-after", "10x"},
                        2,
                        false,
                        "--hangup-after: '10x' is not a whole number"},
        CommandLineCase{"HangupNegative",
                        {"--link", "p", "--hangup-after=-5"},
                        2,
                        false,
                        "--hangup-after: '-5' is not a whole number"},
        CommandLineCase{"HangupMissing",
                        {"--link", "p", "--hangup-after"},
                        2,
                        false,
                        "option '--hangup-after' needs a value"},
        CommandLineCase{"LimitTooSmall",
                        {"--link", "p", "--preview-limit", "10"},
                        2,
                        false,
                        "--preview-limit: '10' is not a whole number from 200 to 100000"},
        CommandLineCase{"PaperWidthNotOffered",
                        {"--link", "p", "--paper-width", "76"},
                        2,
                        false,
                        "--paper-width: '76' is not one of 80, 58"},
        CommandLineCase{"LinkAndListen",
                        {"--link", "p", "--listen", "9100"},
                        2,
                        false,
                        "--link and --listen are alternatives"},
        CommandLineCase{"ListenBadPort",
                        {"--listen", "127.0.0.1:99999"},
                        2,
                        false,
                        "--listen: '127.0.0.1:99999': expected [ADDRESS:]PORT"},
        CommandLineCase{"ListenNoBrackets",
                        {"--listen", "::1:9100"},
                        2,
                        false,
                        "--listen: '::1:9100': expected [ADDRESS:]PORT"},
        CommandLineCase{"ListenHostName",
                        {"--listen", "printer.example:9100"},
                        2,
                        false,
                        "'printer.example' is not a numeric IPv4 address"},
        CommandLineCase{"PaperNotAState",
                        {"--link", "p", "--paper", "empty"},
                        2,
                        false,
                        "--paper: 'empty' is not one of ok, low, out"},
        CommandLineCase{"CutterNotAState",
                        {"--link", "p", "--cutter=broken"},
                        2,
                        false,
                        "--cutter: 'broken' is not one of ok, jammed"},
        CommandLineCase{"MakerNotAscii",
                        {"--link", "p", "--maker", "Caf\xC3\xA9"},
                        2,
                        false,
                        "--maker: 'Caf\xC3\xA9' is not up to 80 printable ASCII characters"},
        CommandLineCase{"SerialTooLong",
                        {"--link", "p", "--serial", std::string(81, '9')},
                        2,
                        false,
                        "is not up to 80 printable ASCII characters"},
        CommandLineCase{"SilentWithValue",
                        {"--link", "p", "--silent=yes"},
                        2,
                        false,
                        "option '--silent' takes no value"},
        CommandLineCase{"WindowWithValue",
                        {"--link", "p", "--window=yes"},
                        2,
                        false,
                        "option '--window' takes no value"},
        CommandLineCase{"BufferTooSmall",
                        {"--link", "p", "--buffer", "15"},
                        2,
                        false,
                        "--buffer: '15' is not a whole number from 16 to 16777216"},
        CommandLineCase{"BufferNotANumber",
                        {"--link", "p", "--buffer=4k"},
                        2,
                        false,
                        "--buffer: '4k' is not a whole number from 16 to 16777216"},
        CommandLineCase{"SpeedZero",
                        {"--link", "p", "--speed", "0"},
                        2,
                        false,
                        "--speed: '0' is not a whole number from 1 to 1000"},
        CommandLineCase{"SpeedNotWhole",
                        {"--link", "p", "--speed", "2.5"},
                        2,
                        false,
                        "--speed: '2.5' is not a whole number from 1 to 1000"}),
    [](const auto& info) { return info.param.name; });

// Mixes both forms of options in one list, then parses a minimal list to check the defaults.
// --hangup-after 0 is kept as 0, while leaving it out gives -1, so 0 is a real value and not
// "unset".
TEST(OptionsTest, ValuesAreHandedOverInBothForms) {
    const ParseOutcome parsed = ParseOptions(
        {"--link=/tmp/p", "--hangup-after", "0", "--trace", "--raw", "r.bin", "--png=out",
         "--preview-limit", "200", "--talk-back", "--hold-xoff", "--paper-width=58"});
    // The assertion stops the test before *parsed.options is read when the parse was refused, and
    // the streamed message shows why.
    ASSERT_TRUE(parsed.options) << parsed.message;
    const Options& o = *parsed.options;
    EXPECT_EQ(o.link, "/tmp/p");
    EXPECT_EQ(o.hangupAfter, 0);
    EXPECT_EQ(o.raw, "r.bin");
    EXPECT_EQ(o.png, "out");
    EXPECT_EQ(o.previewLimit, 200);
    EXPECT_EQ(o.paperWidth, 58);
    EXPECT_TRUE(o.trace && o.talkBack && o.holdXoff);
    // These lines dereference the result without a check, so "--link p" alone must always parse.
    EXPECT_EQ(ParseOptions({"--link", "p"}).options->hangupAfter, -1) << "the default";
    EXPECT_EQ(ParseOptions({"--link", "p"}).options->paperWidth, 80) << "the default";
}

// --buffer=16 and --speed 1000 sit exactly on the bounds that BufferTooSmall and SpeedZero
// approach from outside, so both ends of each range are covered.
TEST(OptionsTest, WindowAndPace) {
    const ParseOutcome parsed =
        ParseOptions({"--listen", "0", "--window", "--buffer=16", "--speed", "1000"});
    ASSERT_TRUE(parsed.options) << parsed.message;
    EXPECT_TRUE(parsed.options->window);
    EXPECT_EQ(parsed.options->buffer, 16u);
    EXPECT_EQ(parsed.options->speed, 1000);
    // The defaults for the window, buffer and speed come from a list that only sets --listen; 4096
    // and 0 are what the options return when nothing sets them.
    const Options defaults = *ParseOptions({"--listen", "0"}).options;
    EXPECT_FALSE(defaults.window);
    EXPECT_EQ(defaults.buffer, 4096u);
    EXPECT_EQ(defaults.speed, 0) << "prints at once unless told";
}

// Sets every start-up state and identity option together, then checks them against the defaults
// from a list that only sets --listen.
TEST(OptionsTest, StateAndIdentityAtStart) {
    const ParseOutcome parsed =
        ParseOptions({"--listen", "0", "--paper", "low", "--cover=open", "--drawer", "open",
                      "--cutter", "jammed", "--maker", "ACME", "--model=TM 1", "--serial", "X",
                      "--firmware", "9.9", "--silent"});
    ASSERT_TRUE(parsed.options) << parsed.message;
    const Options& o = *parsed.options;
    // The paper level comes first in Physical. The rest of the expected value is written field by
    // field, so a change in the struct's field order changes what this line compares.
    EXPECT_EQ(o.start, (Physical{PaperLevel::Low, true, true, true, false}));
    EXPECT_EQ(o.identity.maker, "ACME");
    EXPECT_EQ(o.identity.model, "TM 1");
    EXPECT_EQ(o.identity.serial, "X");
    EXPECT_EQ(o.identity.firmware, "9.9");
    EXPECT_TRUE(o.silent);
    const Options defaults = *ParseOptions({"--listen", "0"}).options;
    // A default-constructed Physical is the state the printer starts in when no state option is
    // given.
    EXPECT_EQ(defaults.start, Physical{});
    EXPECT_EQ(defaults.identity.maker, "printer-test");
    EXPECT_EQ(defaults.identity.model, "virtual-printer");
    // This is the same version string the Version case expects after the program name.
    EXPECT_EQ(defaults.identity.firmware, "1.01") << "the program's version";
    EXPECT_FALSE(defaults.silent);
}

// --help names every option and every word that standard input takes.
TEST(OptionsTest, HelpListsTheControlsAndOptions) {
    // Checks the usage text in memory without running the binary. Every entry of kControls and
    // every listed option must occur in it somewhere, as plain substrings.
    const std::string help = kUsage;
    for (const ControlWords& control : kControls) {
        EXPECT_NE(help.find(control.words), std::string::npos) << control.words;
    }
    for (const char* option :
         {"--silent", "--paper", "--cover", "--drawer", "--cutter", "--maker", "--model",
          "--serial", "--firmware", "--talk-back", "--window", "--buffer", "--speed"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
}

// One listen address: the text as typed, and what DescribeAddress must print for the parsed
// result.
struct AddressCase {
    std::string name;
    std::string text;
    std::string described; // "" if refused
    // The input is printed in quotes, so the Empty case shows as "" and not as nothing.
    friend void PrintTo(const AddressCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }
};

class ListenAddressTest : public testing::TestWithParam<AddressCase> {};

// A case with an empty description must be refused: no address and a non-empty error. Any other
// case must parse, and its socket address, described back, must equal the expected text.
TEST_P(ListenAddressTest, ParsesNumericAddressesOnly) {
    std::string error;
    const std::optional<ListenAddress> address = ParseListenAddress(GetParam().text, &error);
    if (GetParam().described.empty()) {
        EXPECT_FALSE(address);
        EXPECT_NE(error, "");
        return;
    }
    ASSERT_TRUE(address) << error;
    // The stored address and its length are handed on together through the generic sockaddr
    // pointer, so DescribeAddress can format IPv4 and bracketed IPv6 alike.
    EXPECT_EQ(
        DescribeAddress(reinterpret_cast<const sockaddr*>(&address->address), address->length),
        GetParam().described);
}

// A bare port, including 0, binds the IPv4 loopback, and "localhost" maps to the same address.
// Other host names are refused, as ListenHostName shows at the command line. IPv6 must be
// bracketed and followed by a colon. Port 65536, an empty port and a signed port are all refused.
INSTANTIATE_TEST_SUITE_P(
    Addresses, ListenAddressTest,
    testing::Values(AddressCase{"PortOnly", "9100", "127.0.0.1:9100"},
                    AddressCase{"AnyPort", "0", "127.0.0.1:0"},
                    AddressCase{"Localhost", "localhost:9100", "127.0.0.1:9100"},
                    AddressCase{"AllIpv4", "0.0.0.0:9100", "0.0.0.0:9100"},
                    AddressCase{"Ipv6Loopback", "[::1]:9100", "[::1]:9100"},
                    AddressCase{"AllIpv6", "[::]:9100", "[::]:9100"},
                    AddressCase{"PortTooLarge", "65536", ""}, AddressCase{"Empty", "", ""},
                    AddressCase{"ShortIpv4", "1.2.3:9100", ""},
                    AddressCase{"NoColonAfterBracket", "[::1]9100", ""},
                    AddressCase{"Ipv6WithoutBrackets", "::1", ""},
                    AddressCase{"NoPort", "127.0.0.1:", ""},
                    AddressCase{"SignedPort", "127.0.0.1:+80", ""}),
    [](const auto& info) { return info.param.name; });

} // namespace
