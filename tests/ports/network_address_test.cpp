// SPDX-License-Identifier: MIT
#include "ports/network_address.h"
#include "tests/support/test_names.h"

#include <gtest/gtest.h>

#include <netdb.h>

namespace {

struct AddressCase {
    std::string name;
    std::string text;
    std::optional<NetworkAddress> expected; // nullopt: not a network address
    std::string shownAs;                    // Text() of the expected address
};

// The text is shown in brackets so that blanks at either end, as in LeadingBlank, stay visible in
// failure output.
void PrintTo(const AddressCase& c, std::ostream* out) {
    *out << '[' << c.text << ']';
}

// Builds an accepted case whose host is an address literal (hostIsLiteral true).
AddressCase Literal(std::string name, std::string text, std::string host, uint16_t port,
                    std::string shownAs) {
    return {std::move(name), std::move(text), NetworkAddress{std::move(host), port, true},
            std::move(shownAs)};
}

// Builds an accepted case whose host is a name to be looked up (hostIsLiteral false).
AddressCase Named(std::string name, std::string text, std::string host, uint16_t port,
                  std::string shownAs) {
    return {std::move(name), std::move(text), NetworkAddress{std::move(host), port, false},
            std::move(shownAs)};
}

// Builds a case the parser must reject, with no expected text.
AddressCase Refused(std::string name, std::string text) {
    return {std::move(name), std::move(text), std::nullopt, {}};
}

std::vector<AddressCase> AddressCases() {
    // label63 is the longest accepted label. name253 is 63+1+63+1+63+1+61 = 253 characters, the
    // longest accepted name. The TooLong cases add one character to each, giving 64 and 254.
    const std::string label63(63, 'a');
    const std::string name253 =
        label63 + "." + label63 + "." + label63 + "." + std::string(61, 'b');
    return {
        Literal("Ipv4", "192.168.1.50", "192.168.1.50", 9100, "192.168.1.50:9100"),
        Literal("Ipv4Port", "192.168.1.50:9101", "192.168.1.50", 9101, "192.168.1.50:9101"),
        Literal("Ipv4Extremes", "0.0.0.0:1", "0.0.0.0", 1, "0.0.0.0:1"),
        Literal("Ipv4PortMax", "255.255.255.255:65535", "255.255.255.255", 65535,
                "255.255.255.255:65535"),
        Literal("Ipv6Loopback", "[::1]", "::1", 9100, "[::1]:9100"),
        Literal("Ipv6Port", "[::1]:9100", "::1", 9100, "[::1]:9100"),
        Literal("Ipv6Full", "[2001:db8:0:0:0:0:0:1]", "2001:db8:0:0:0:0:0:1", 9100,
                "[2001:db8:0:0:0:0:0:1]:9100"),
        Literal("Ipv6AllZero", "[::]:515", "::", 515, "[::]:515"),
        Literal("Ipv6GapAtEnd", "[1:2:3:4:5:6:7::]", "1:2:3:4:5:6:7::", 9100,
                "[1:2:3:4:5:6:7::]:9100"),
        Literal("Ipv6Ipv4Tail", "[::ffff:192.168.1.50]:9100", "::ffff:192.168.1.50", 9100,
                "[::ffff:192.168.1.50]:9100"),
        Literal("Ipv6FullIpv4Tail", "[1:2:3:4:5:6:1.2.3.4]", "1:2:3:4:5:6:1.2.3.4", 9100,
                "[1:2:3:4:5:6:1.2.3.4]:9100"),
        Literal("Ipv6UpperCase", "[FE80::ABCD]", "FE80::ABCD", 9100, "[FE80::ABCD]:9100"),
        Literal("Ipv6Zone", "[fe80::1%eth0]:9100", "fe80::1%eth0", 9100, "[fe80::1%eth0]:9100"),
        Literal("Ipv6ZoneNumber", "[fe80::1%2]", "fe80::1%2", 9100, "[fe80::1%2]:9100"),
        Literal("TcpIpv4", "tcp://192.168.1.50:9100", "192.168.1.50", 9100, "192.168.1.50:9100"),
        Literal("TcpIpv6", "tcp://[fe80::1%eth0]:9100", "fe80::1%eth0", 9100,
                "[fe80::1%eth0]:9100"),
        Named("TcpName", "tcp://printer.local", "printer.local", 9100, "printer.local:9100"),
        Named("TcpNamePort", "tcp://printer.local:9101", "printer.local", 9101,
              "printer.local:9101"),
        Named("TcpSingleLabel", "tcp://printer", "printer", 9100, "printer:9100"),
        Named("SchemeAnyCase", "TCP://Printer-2.Shop", "Printer-2.Shop", 9100,
              "Printer-2.Shop:9100"),
        Named("DigitsFirst", "tcp://3com.lan", "3com.lan", 9100, "3com.lan:9100"),
        Named("NameLongest", "tcp://" + name253, name253, 9100, name253 + ":9100"),
        Named("LabelLongest", "tcp://" + label63, label63, 9100, label63 + ":9100"),
        Named("HexLettersOnly", "tcp://cafe", "cafe", 9100, "cafe:9100"),
        Named("HexPrefixNotANumber", "tcp://0xprinter", "0xprinter", 9100, "0xprinter:9100"),
        Named("HexLabelNotLast", "tcp://0x1.lan", "0x1.lan", 9100, "0x1.lan:9100"),

        Refused("Empty", ""),
        Refused("BareName", "printer.local"),
        Refused("PortName", "COM1"),
        Refused("BareNamePort", "printer:9100"),
        Refused("SchemeOnly", "tcp://"),
        Refused("SchemeEmptyHost", "tcp://:9100"),
        Refused("SchemeShort", "tcp:/192.168.1.50"),
        Refused("OtherScheme", "udp://192.168.1.50"),
        Refused("LeadingBlank", " 192.168.1.50"),
        Refused("TrailingBlank", "192.168.1.50 "),
        Refused("BlankBeforePort", "192.168.1.50 :9100"),
        Refused("BlankInPort", "192.168.1.50: 9100"),
        Refused("PortEmpty", "192.168.1.50:"),
        Refused("PortZero", "192.168.1.50:0"),
        Refused("PortTooBig", "192.168.1.50:65536"),
        Refused("PortSixDigits", "192.168.1.50:100000"),
        Refused("PortLeadingZero", "192.168.1.50:09100"),
        Refused("PortSign", "192.168.1.50:+9100"),
        Refused("PortHex", "192.168.1.50:0x238c"),
        Refused("PortTwice", "192.168.1.50:9100:9100"),
        Refused("Ipv4ThreeParts", "192.168.1"),
        Refused("Ipv4FiveParts", "1.2.3.4.5"),
        Refused("Ipv4PartTooBig", "192.168.1.256"),
        Refused("Ipv4LeadingZero", "192.168.01.50"),
        Refused("Ipv4EmptyPart", "192.168..50"),
        Refused("Ipv4TrailingDot", "192.168.1.50."),
        Refused("Ipv6Unbracketed", "::1"),
        Refused("Ipv6UnbracketedLong", "fe80::1"),
        Refused("Ipv6UnbracketedFull", "1:2:3:4:5:6:7:8"),
        Refused("Ipv6Unclosed", "[::1"),
        Refused("Ipv6EmptyBrackets", "[]"),
        Refused("Ipv6TwoGaps", "[1::2::3]"),
        Refused("Ipv6TripleColon", "[:::1]"),
        Refused("Ipv6GroupTooLong", "[12345::1]"),
        Refused("Ipv6NineGroups", "[1:2:3:4:5:6:7:8:9]"),
        Refused("Ipv6SevenGroups", "[1:2:3:4:5:6:7]"),
        Refused("Ipv6GapForNothing", "[1:2:3:4:5:6:7::8]"),
        Refused("Ipv6NotHex", "[::g]"),
        Refused("Ipv6BadIpv4Tail", "[::ffff:1.2.3]"),
        Refused("Ipv6Ipv4TailNotLast", "[::1.2.3.4:1]"),
        Refused("Ipv6PortWithoutColon", "[::1]9100"),
        Refused("Ipv6PortEmpty", "[::1]:"),
        Refused("Ipv6EmptyZone", "[fe80::1%]"),
        Refused("Ipv6ZoneBlank", "[fe80::1%eth 0]"),
        Refused("Ipv6ZoneTooLong", "[fe80::1%abcdefghijklmnop]"),
        Refused("Ipv4Bracketed", "[192.168.1.50]"),
        Refused("Ipv4Zone", "192.168.1.50%eth0"),
        Refused("NameHyphenFirst", "tcp://-printer"),
        Refused("NameHyphenLast", "tcp://printer-.lan"),
        Refused("NameEmptyLabel", "tcp://printer..lan"),
        Refused("NameTrailingDot", "tcp://printer.lan."),
        Refused("NameUnderscore", "tcp://printer_1"),
        Refused("NameLastLabelDigits", "tcp://10.1.1"),
        Refused("NameAllDigits", "tcp://3232235777"),
        Refused("NameIpv4PartTooBig", "tcp://192.168.1.256"),
        Refused("NameHex", "tcp://0x7f000001:9100"),
        Refused("NameHexUpperCase", "tcp://0X7F000001"),
        Refused("NameHexParts", "tcp://0x7f.0.0.0x1:9100"),
        Refused("NameHexLastPart", "tcp://127.0.0.0x1"),
        Refused("NameHexShortForm", "tcp://0x7f.1"),
        Refused("NameHexPrefixOnly", "tcp://0x"),
        Refused("NameLabelTooLong", "tcp://" + label63 + "a"),
        Refused("NameTooLong", "tcp://" + name253 + "b"),
        Refused("NameWithUser", "tcp://user@printer"),
        Refused("NameWithPath", "tcp://printer/queue"),
        Refused("NameNotAscii", "tcp://dr\xC3\xBC"
                                "cker"),
    };
}

class ParseNetworkAddressTest : public testing::TestWithParam<AddressCase> {};

TEST_P(ParseNetworkAddressTest, ReadsExactlyTheGrammar) {
    const AddressCase& c = GetParam();
    // The parse result must be present exactly when the case expects an address. A refused text
    // ends the test after that check.
    const auto parsed = ParseNetworkAddress(c.text);
    ASSERT_EQ(parsed.has_value(), c.expected.has_value());
    if (!parsed) {
        return;
    }
    EXPECT_EQ(parsed->host, c.expected->host);
    EXPECT_EQ(parsed->port, c.expected->port);
    EXPECT_EQ(parsed->hostIsLiteral, c.expected->hostIsLiteral);
    EXPECT_EQ(parsed->Text(), c.shownAs);
    // What a message shows leads back to the same printer.
    const std::string again = parsed->hostIsLiteral ? c.shownAs : "tcp://" + c.shownAs;
    EXPECT_EQ(ParseNetworkAddress(again), parsed) << again;
}

INSTANTIATE_TEST_SUITE_P(Texts, ParseNetworkAddressTest, testing::ValuesIn(AddressCases()),
                         ByName());

// The C library reads some texts that look like names as IPv4 addresses ("0x7f000001",
// "127.0.0.0x1" and "0x7f.1" all reach 127.0.0.1). None of them may pass as a host name, or a
// lookup would take it as a number; every host name that passes is one the C library cannot
// read as an address.
TEST(HostNameTest, NoHostNameIsANumberToTheCLibrary) {
    // Each row pairs a host text with whether getaddrinfo should read it as a numeric address. The
    // rows mix literals in forms beyond dotted decimal with look-alike names that must stay names.
    const std::pair<const char*, bool> hosts[] = {
        // the text, and whether the C library reads it as an address
        {"0x7f000001", true},   {"0X7F000001", true}, {"0x7f.0.0.0x1", true},
        {"127.0.0.0x1", true},  {"0x7f.1", true},     {"127.1", true},
        {"2130706433", true},   {"0177.0.0.1", true}, {"0x7f.0x0.0x0.0x1", true},
        {"cafe", false},        {"0xprinter", false}, {"0x1.lan", false},
        {"printer.0xg", false}, {"1e5", false},       {"printer.local", false}};
    for (const auto& [host, numeric] : hosts) {
        addrinfo hints{};
        // AI_NUMERICHOST makes getaddrinfo only parse the text and never ask a name service, so
        // the check is quick and needs no network.
        hints.ai_flags = AI_NUMERICHOST;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const bool readAsAddress = getaddrinfo(host, "9100", &hints, &found) == 0;
        // found is set only on success, so it is freed only then.
        if (found != nullptr) {
            freeaddrinfo(found);
        }
        // This first check guards the table itself against the local C library.
        EXPECT_EQ(readAsAddress, numeric) << host << ": the table is wrong about the C library";
        const auto parsed = ParseNetworkAddress(std::string("tcp://") + host);
        // The check fails only when the C library reads the text as an address and the parser
        // still accepts it as a host name. Being refused, or being accepted as a literal, both
        // pass.
        EXPECT_FALSE(readAsAddress && parsed && !parsed->hostIsLiteral)
            << host << " passes as a host name, but the C library reads it as an address";
    }
}

} // namespace
