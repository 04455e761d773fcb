// SPDX-License-Identifier: MIT
#include "ports/detection/device_detection.h"
#include "ports/device_text.h"
#include "tests/ports/detection/sysfs_fixture/fixture_tree.h"
#include "tests/support/syscall_override.h"

#include <gtest/gtest.h>

#include <grp.h>

#include <cerrno>
#include <functional>
#include <iostream>
#include <optional>

namespace {

// Root may open any node (see RootMayOpenAnything), so listing as kRoot keeps access out of the
// description and the hint in the detection cases.
const Credentials kRoot{0, 0, {}};

// Fields are in the order maker, product, vendor id, product id; the UsbSerial cases show the last
// two printed as "(vendor:product)" after the names.
const FixtureTree::UsbStrings kEpson{"Seiko Epson Corp.", "TM-T20II Receipt", "04b8", "0e15"};
const FixtureTree::UsbStrings kFtdi{"FTDI", "FT232R USB UART", "0403", "6001"};
// With every string empty and no ID, the description falls back to plain "USB printer"
// (NoNamesAtAll).
const FixtureTree::UsbStrings kNoStrings{"", "", "", ""};

struct Expected {
    std::string path;
    std::string description;
    DetectedKind kind;
};

// build fills the fixture tree; typeUnreadable installs an open override that fails any path
// ending in "/type" with EACCES.
struct DeviceCase {
    std::string name;
    std::function<void(const FixtureTree&)> build;
    std::optional<Expected> expected; // nullopt: nothing is listed
    bool typeUnreadable = false;      // opening any `type` attribute fails with EACCES
};

void PrintTo(const DeviceCase& c, std::ostream* out) {
    *out << c.name;
}

std::string PrintCaseName(const testing::TestParamInfo<DeviceCase>& info) {
    return info.param.name;
}

// A printer on lp0 with `id` as its IEEE 1284 device ID (nullopt: no such attribute).
std::function<void(const FixtureTree&)> Printer(std::optional<std::string> id,
                                                FixtureTree::UsbStrings usb = kEpson) {
    // The lambda copies id and usb because it runs later, when the test calls build on a fresh
    // tree; the lp0 node is needed, since a printer without one is left out.
    return [=](const FixtureTree& tree) {
        tree.UsbPrinter(0, 1, usb, id);
        tree.Node("usb/lp0", 0660);
    };
}

Expected PrinterNamed(const std::string& name) {
    return {"/dev/usb/lp0", name + " \u2014 USB printer", DetectedKind::UsbPrinter};
}

// By default the port is at I/O 0x3F8 with no memory address; BuiltInWithoutAddressIsLeftOut sets
// both to 0x0 and gets no entry.
std::function<void(const FixtureTree&)> BuiltIn(std::string type, std::string port = "0x3F8",
                                                std::string iomem = "0x0") {
    return [=](const FixtureTree& tree) {
        tree.BuiltIn(0, type, port, iomem);
        tree.Node("ttyS0", 0660);
    };
}

// Both the absent attribute (type "") and the unreadable one give this text.
// BuiltInWithUnreadableType builds type "0", which when readable drops the port
// (BuiltInType0IsLeftOut), so an unreadable type keeps the port listed instead.
const Expected kCannotTell{"/dev/ttyS0",
                           "built-in serial port (cannot tell whether a UART is fitted)",
                           DetectedKind::BuiltInSerial};

std::vector<DeviceCase> DeviceCases() {
    // 1 MiB of 'x' precedes the fields; since only part of the attribute is read, MFG and MDL are
    // never reached and the USB strings name the printer.
    const std::string huge = std::string(1 << 20, 'x') + ";MFG:Hidden;MDL:Far;";
    // The name cases show the ID's keys matched in any case with spaces trimmed, a model that
    // begins with its maker not repeating it, a 300-character maker cut to 64 plus an ellipsis,
    // and hostile text reduced to one line: newline and escape become one space, invalid bytes
    // become U+FFFD, the bidi override becomes a space and the trailing CR LF is dropped.
    return {
        {"IdWithShortKeys", Printer("MFG:EPSON;CMD:ESC/POS;MDL:TM-T20II;CLS:PRINTER;"),
         PrinterNamed("EPSON TM-T20II")},
        {"IdWithLongKeys", Printer("MANUFACTURER:Star Micronics;COMMAND SET:STAR;MODEL:TSP143;"),
         PrinterNamed("Star Micronics TSP143")},
        {"IdKeysAnyCaseAndSpaced", Printer(" mfg : Citizen ;mdl:CT-S310II"),
         PrinterNamed("Citizen CT-S310II")},
        {"ModelNamingItsMaker", Printer("MFG:EPSON;MDL:EPSON TM-T88V;"),
         PrinterNamed("EPSON TM-T88V")},
        {"NoIdUsesUsbStrings", Printer(std::nullopt),
         PrinterNamed("Seiko Epson Corp. TM-T20II Receipt")},
        {"IdWithModelOnlyTakesUsbMaker", Printer("MDL:TM-T20II;CLS:PRINTER;"),
         PrinterNamed("Seiko Epson Corp. TM-T20II")},
        {"GarbageIdUsesUsbStrings", Printer(std::string("\x01\xff\x00garbage", 10)),
         PrinterNamed("Seiko Epson Corp. TM-T20II Receipt")},
        {"HugeIdIsReadOnlyInPart", Printer(huge),
         PrinterNamed("Seiko Epson Corp. TM-T20II Receipt")},
        {"LongMakerIsCut", Printer("MFG:" + std::string(300, 'A') + ";MDL:X;"),
         PrinterNamed(std::string(64, 'A') + "\u2026 X")},
        {"HostileIdIsSanitized", Printer("MFG:EVIL\n\x1b[2JCorp;MDL:\xff\xfeX\u202Eabc\r\n;"),
         PrinterNamed("EVIL [2JCorp \ufffd\ufffdX abc")},
        {"NoNamesAtAll", Printer(std::nullopt, kNoStrings),
         Expected{"/dev/usb/lp0", "USB printer", DetectedKind::UsbPrinter}},
        {"PrinterWithoutNodeIsLeftOut",
         [](const FixtureTree& tree) { tree.UsbPrinter(0, 1, kEpson, "MFG:EPSON;MDL:X;"); },
         std::nullopt},
        {"UsbSerialUnderItsStableName",
         [](const FixtureTree& tree) {
             // The by-id link names this adapter's node, so the stable link becomes the listed
             // path and the kernel node is appended to the description.
             tree.UsbSerial(0, 2, kFtdi);
             tree.Node("ttyUSB0", 0660);
             tree.ById("usb-FTDI_FT232R_USB_UART_A9A1B2C3-if00-port0", "ttyUSB0");
         },
         Expected{"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A9A1B2C3-if00-port0",
                  "FTDI FT232R USB UART (0403:6001) \u2014 USB serial, /dev/ttyUSB0",
                  DetectedKind::UsbSerial}},
        {"UsbSerialWithoutStableName",
         [](const FixtureTree& tree) {
             // The only by-id link points at ttyUSB1, so ttyUSB0 is listed under its own path with
             // no node appended.
             tree.UsbSerial(0, 2, kFtdi);
             tree.Node("ttyUSB0", 0660);
             tree.ById("usb-Other_Thing-if00-port0", "ttyUSB1");
         },
         Expected{"/dev/ttyUSB0", "FTDI FT232R USB UART (0403:6001) \u2014 USB serial",
                  DetectedKind::UsbSerial}},
        {"UsbSerialWithBadIds",
         [](const FixtureTree& tree) {
             // "04x3" is not hex, so the "(vendor:product)" suffix is dropped, and the empty maker
             // leaves the product alone.
             tree.UsbSerial(0, 2, {"", "Adapter", "04x3", "6001"});
             tree.Node("ttyUSB0", 0660);
         },
         Expected{"/dev/ttyUSB0", "Adapter \u2014 USB serial", DetectedKind::UsbSerial}},
        {"CdcAcm",
         [](const FixtureTree& tree) {
             // A CDC-ACM node is listed as UsbModem with "(CDC-ACM)" added after the kind.
             tree.Acm(0, 3, {"STMicroelectronics", "Virtual COM Port", "0483", "5740"});
             tree.Node("ttyACM0", 0660);
         },
         Expected{"/dev/ttyACM0",
                  "STMicroelectronics Virtual COM Port (0483:5740) \u2014 USB serial (CDC-ACM)",
                  DetectedKind::UsbModem}},
        {"BuiltInType0IsLeftOut", BuiltIn("0"), std::nullopt},
        {"BuiltInWithoutAddressIsLeftOut", BuiltIn("4", "0x0", "0x0"), std::nullopt},
        {"BuiltIn16550A", BuiltIn("4"),
         Expected{"/dev/ttyS0", "16550A UART at I/O 0x3F8 \u2014 built-in serial port",
                  DetectedKind::BuiltInSerial}},
        {"BuiltInMemoryMapped", BuiltIn("4", "0x0", "0xFE215040"),
         Expected{"/dev/ttyS0", "16550A UART at memory 0xFE215040 \u2014 built-in serial port",
                  DetectedKind::BuiltInSerial}},
        {"BuiltInOfUnnamedType", BuiltIn("99", "0x2F8"),
         Expected{"/dev/ttyS0", "UART type 99 at I/O 0x2F8 \u2014 built-in serial port",
                  DetectedKind::BuiltInSerial}},
        {"BuiltInWithoutTypeAttribute", BuiltIn(""), kCannotTell},
        {"BuiltInWithUnreadableType", BuiltIn("0"), kCannotTell, true},
        {"Rfcomm",
         [](const FixtureTree& tree) {
             // The description is built from the remote address and channel.
             tree.Rfcomm(0, "00:11:22:33:44:55", "1");
             tree.Node("rfcomm0", 0660);
         },
         Expected{"/dev/rfcomm0", "00:11:22:33:44:55, channel 1 \u2014 Bluetooth serial link",
                  DetectedKind::Bluetooth}},
    };
}

class DetectDeviceTest : public testing::TestWithParam<DeviceCase> {};

TEST_P(DetectDeviceTest, ListsItAsExpected) {
    const DeviceCase& c = GetParam();
    FixtureTree tree;
    c.build(tree);
    SysCallOverride restore;
    if (c.typeUnreadable) {
        sys().open = [](const char* path, int flags, mode_t mode) {
            if (std::string_view(path).ends_with("/type")) {
                errno = EACCES;
                return -1;
            }
            return RealSysCalls().open(path, flags, mode);
        };
    }
    const std::vector<DetectedDevice> found = DetectDevices(tree.Roots(), kRoot);
    // gtest evaluates the streamed message only when the expectation fails, so front() is called
    // only on a non-empty list.
    if (!c.expected) {
        EXPECT_TRUE(found.empty()) << found.front().path << ": " << found.front().description;
        return;
    }
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].path, c.expected->path);
    EXPECT_EQ(found[0].description, c.expected->description);
    EXPECT_EQ(found[0].kind, c.expected->kind);
    // As kRoot every listed device is accessible and carries no group hint.
    EXPECT_TRUE(found[0].accessible);
    EXPECT_EQ(found[0].groupHint, "");
}

INSTANTIATE_TEST_SUITE_P(Devices, DetectDeviceTest, testing::ValuesIn(DeviceCases()),
                         PrintCaseName);

// An unknown group name gives gid 0, the same gid as root's group, so on a system without that
// group the case runs against group 0.
gid_t GroupId(const char* name) {
    const group* entry = ::getgrnam(name);
    return entry == nullptr ? 0 : entry->gr_gid;
}

constexpr uid_t kUser = 1000;
constexpr gid_t kUserGroup = 1000;

struct AccessCase {
    std::string name;
    bool printer; // else a built-in serial port
    mode_t mode;
    uid_t owner;
    const char* group; // the node's group, by name
    // Built from the node's gid at run time, because the gid of "dialout" or "lp" differs between
    // systems.
    std::function<Credentials(gid_t nodeGroup)> who;
    bool accessible;
    std::string hint;
    std::string ending; // of the description
};

void PrintTo(const AccessCase& c, std::ostream* out) {
    *out << c.name;
}

std::string PrintAccessName(const testing::TestParamInfo<AccessCase>& info) {
    return info.param.name;
}

Credentials Stranger(gid_t) {
    return {kUser, kUserGroup, {}};
}
// The node's group is the second supplementary entry, after an unrelated gid 24.
Credentials Member(gid_t nodeGroup) {
    return {kUser, kUserGroup, {24, nodeGroup}};
}
// Membership through the primary gid only, with no supplementary groups.
Credentials MemberByPrimaryGroup(gid_t nodeGroup) {
    return {kUser, nodeGroup, {}};
}
Credentials Root(gid_t) {
    return kRoot;
}

const std::string kJoinDialout = "\u2014 join the group dialout to use it";
const std::string kNoPermission = "\u2014 no permission to open it";

class AccessTest : public testing::TestWithParam<AccessCase> {};

TEST_P(AccessTest, JudgedFromOwnerGroupAndMode) {
    const AccessCase& c = GetParam();
    const gid_t nodeGroup = GroupId(c.group);
    FixtureTree tree;
    if (c.printer) {
        tree.UsbPrinter(0, 1, kEpson, "MFG:EPSON;MDL:TM-T20II;");
    } else {
        tree.BuiltIn(0, "4");
    }
    // Node returns false when this process may not chown the node, which the case then skips.
    if (!tree.Node(c.printer ? "usb/lp0" : "ttyS0", c.mode, c.owner, nodeGroup)) {
        GTEST_SKIP() << "this user may not give a file another owner or group";
    }
    const std::vector<DetectedDevice> found = DetectDevices(tree.Roots(), c.who(nodeGroup));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].accessible, c.accessible);
    EXPECT_EQ(found[0].groupHint, c.hint);
    EXPECT_TRUE(found[0].description.ends_with(c.ending)) << found[0].description;
}

// The cases follow the usual Unix check: for the owner only owner bits count
// (OwnerGetsOwnerBitsOnly: 0060 denies kUser though a member), then group bits, then other bits. A
// hint is given only when the node's group is not root and its bits would admit the user;
// WorldWriteOnlySerial gets the dialout hint because other bits grant write but not read, while
// LpWriteOnlyMember is accessible since a printer needs only write.
INSTANTIATE_TEST_SUITE_P(
    Nodes, AccessTest,
    testing::Values(
        AccessCase{"DialoutNodeStranger", false, 0660, 0, "dialout", Stranger, false, "dialout",
                   kJoinDialout},
        AccessCase{"DialoutNodeMember", false, 0660, 0, "dialout", Member, true, "",
                   "built-in serial port"},
        AccessCase{"DialoutNodePrimaryGroup", false, 0660, 0, "dialout", MemberByPrimaryGroup, true,
                   "", "built-in serial port"},
        AccessCase{"WorldWritable", false, 0666, 0, "dialout", Stranger, true, "",
                   "built-in serial port"},
        // A serial port is opened for reading too: writing alone is not enough.
        AccessCase{"WorldWriteOnlySerial", false, 0662, 0, "dialout", Stranger, false, "dialout",
                   kJoinDialout},
        AccessCase{"RootOnlyNode", false, 0600, 0, "root", Stranger, false, "", kNoPermission},
        AccessCase{"RootGroupIsNoHint", false, 0660, 0, "root", Stranger, false, "", kNoPermission},
        AccessCase{"RootMayOpenAnything", false, 0000, 0, "dialout", Root, true, "",
                   "built-in serial port"},
        AccessCase{"OwnerGetsOwnerBitsOnly", false, 0060, kUser, "dialout", Member, false, "",
                   kNoPermission},
        AccessCase{"OwnerWithRights", false, 0600, kUser, "root", Stranger, true, "",
                   "built-in serial port"},
        AccessCase{"LpNodeStranger", true, 0660, 0, "lp", Stranger, false, "lp",
                   "\u2014 join the group lp to use it"},
        // A printer is opened for writing only.
        AccessCase{"LpWriteOnlyMember", true, 0620, 0, "lp", Member, true, "", "USB printer"}),
    PrintAccessName);

// Printers come first, then ttyUSB, ttyACM, ttyS and rfcomm; within a kind numbers sort
// numerically, so lp2 precedes lp10 although they were added as 10, 2, 1.
TEST(DetectDevicesTest, OrderedByKindThenNumber) {
    FixtureTree tree;
    const std::vector<std::string> nodes{"usb/lp10", "usb/lp2", "usb/lp1", "ttyS10",
                                         "ttyS2",    "ttyUSB0", "ttyACM0", "rfcomm0"};
    tree.UsbPrinter(10, 1, kEpson, std::nullopt);
    tree.UsbPrinter(2, 2, kEpson, std::nullopt);
    tree.UsbPrinter(1, 3, kEpson, std::nullopt);
    tree.BuiltIn(10, "4");
    tree.BuiltIn(2, "4");
    tree.UsbSerial(0, 4, kFtdi);
    tree.Acm(0, 5, kFtdi);
    tree.Rfcomm(0, "00:11:22:33:44:55", "3");
    for (const std::string& node : nodes) {
        tree.Node(node, 0660);
    }
    std::vector<std::string> order;
    for (const DetectedDevice& device : DetectDevices(tree.Roots(), kRoot)) {
        order.push_back(device.kernelName);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"lp1", "lp2", "lp10", "ttyUSB0", "ttyACM0", "ttyS2",
                                               "ttyS10", "rfcomm0"}));
}

// A missing sys or dev root, a regular file given as both, or empty strings give an empty list
// rather than an error; the first check shows the tree itself is detectable.
TEST(DetectDevicesTest, MissingRootsGiveAnEmptyList) {
    FixtureTree tree;
    tree.BuiltIn(0, "4");
    tree.Node("ttyS0", 0660);
    const std::string nowhere = tree.Root() / "nowhere";
    const std::string file = tree.Root() / "dev/ttyS0";
    ASSERT_EQ(DetectDevices(tree.Roots(), kRoot).size(), 1u) << "the tree itself is found";
    EXPECT_TRUE(DetectDevices({nowhere, tree.Roots().dev}, kRoot).empty());
    EXPECT_TRUE(DetectDevices({tree.Roots().sys, nowhere}, kRoot).empty());
    EXPECT_TRUE(DetectDevices({nowhere, nowhere}, kRoot).empty());
    EXPECT_TRUE(DetectDevices({file, file}, kRoot).empty());
    EXPECT_TRUE(DetectDevices({"", ""}, kRoot).empty());
}

// Global because the open override lambda below captures nothing; cleared before the override is
// installed.
std::vector<std::string> openedPaths;

// Detection reads sysfs only: no device node, by-id link included, is ever opened.
TEST(DetectDevicesTest, OpensNoDeviceNode) {
    FixtureTree tree;
    tree.UsbPrinter(0, 1, kEpson, "MFG:EPSON;MDL:TM-T20II;");
    tree.UsbSerial(0, 2, kFtdi);
    tree.Acm(0, 3, kFtdi);
    tree.BuiltIn(0, "4");
    tree.Rfcomm(0, "00:11:22:33:44:55", "1");
    tree.ById("usb-FTDI_FT232R_USB_UART_A9A1B2C3-if00-port0", "ttyUSB0");
    for (const char* node : {"usb/lp0", "ttyUSB0", "ttyACM0", "ttyS0", "rfcomm0"}) {
        tree.Node(node, 0660);
    }
    SysCallOverride restore;
    openedPaths.clear();
    sys().open = [](const char* path, int flags, mode_t mode) {
        openedPaths.emplace_back(path);
        return RealSysCalls().open(path, flags, mode);
    };
    EXPECT_EQ(DetectDevices(tree.Roots(), kRoot).size(), 5u);
    // Without this the loop below would pass on an empty list even if attributes were read some
    // other way.
    ASSERT_FALSE(openedPaths.empty()) << "sysfs attributes are read through the seam";
    for (const std::string& path : openedPaths) {
        EXPECT_FALSE(path.starts_with(tree.Roots().dev)) << path;
    }
}

// What this machine has; the list differs from machine to machine, so only what holds for
// every list is checked, and the list is printed for the record.
TEST(DetectDevicesTest, ThisMachine) {
    const std::vector<DetectedDevice> found = DetectDevices();
    for (const DetectedDevice& device : found) {
        std::cout << "  " << device.path << "  " << device.description << "\n";
        struct stat node {};
        EXPECT_EQ(::stat(device.path.c_str(), &node), 0) << device.path;
        EXPECT_EQ(device.description, OneLineText(device.description, 1000));
        EXPECT_TRUE(device.groupHint.empty() || !device.accessible);
    }
    std::cout << "  (" << found.size() << " devices)\n";
}

struct TextCase {
    std::string name;
    std::string raw;
    size_t maxChars;
    std::string shown;
};

void PrintTo(const TextCase& c, std::ostream* out) {
    *out << c.name;
}

std::string PrintTextName(const testing::TestParamInfo<TextCase>& info) {
    return info.param.name;
}

class OneLineTextTest : public testing::TestWithParam<TextCase> {};

// maxChars counts code points, not bytes, and the ellipsis is added after the cap.
TEST_P(OneLineTextTest, ValidUtf8OnOneLine) {
    EXPECT_EQ(OneLineText(GetParam().raw, GetParam().maxChars), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, OneLineTextTest,
    testing::Values(
        TextCase{"Plain", "TM-T20II", 64, "TM-T20II"},
        TextCase{"TrimmedAndCollapsed", "  FT232R \t\n USB\n", 64, "FT232R USB"},
        TextCase{"C0AndDelete",
                 "a\x1b[31mb\x7f"
                 "c",
                 64, "a [31mb c"},
        TextCase{"C1Control", "a\u0085b", 64, "a b"},
        TextCase{"LineAndParagraphSeparators",
                 "a\u2028b\u2029"
                 "c",
                 64, "a b c"},
        TextCase{"BidiOverrides", "abc\u202Egpj.exe\u2066x", 64, "abc gpj.exe x"},
        TextCase{"InvalidBytes",
                 "a\xff\xc3"
                 "b",
                 64, "a\ufffd\ufffdb"},
        TextCase{"Overlong",
                 "a\xc0\xaf"
                 "b",
                 64, "a\ufffd\ufffdb"},
        TextCase{"Surrogate",
                 "a\xed\xa0\x80"
                 "b",
                 64, "a\ufffd\ufffd\ufffdb"},
        TextCase{"BeyondUnicode", "a\xf4\x90\x80\x80", 64, "a\ufffd\ufffd\ufffd\ufffd"},
        TextCase{"TruncatedAtEnd", "ab\xe2\x82", 64, "ab\ufffd\ufffd"},
        TextCase{"MultibyteKept", "Caf\u00e9 \u20ac \U0001F5A8", 64, "Caf\u00e9 \u20ac \U0001F5A8"},
        TextCase{"NulIsASpace", std::string("a\0b", 3), 64, "a b"},
        TextCase{"ExactlyAtTheCap", "abcde", 5, "abcde"},
        TextCase{"CutAtTheCap", "abcdefgh", 5, "abcde\u2026"},
        TextCase{"CutCountsCodePoints", "\u00e9\u00e9\u00e9\u00e9", 3, "\u00e9\u00e9\u00e9\u2026"},
        TextCase{"NoSpaceBeforeTheCut", "abc def", 3, "abc\u2026"},
        TextCase{"OnlyControls", "\r\n\t\x01", 64, ""}),
    PrintTextName);

struct IdCase {
    std::string name;
    std::string id;
    std::string manufacturer;
    std::string model;
};

void PrintTo(const IdCase& c, std::ostream* out) {
    *out << c.name;
}

std::string PrintIdName(const testing::TestParamInfo<IdCase>& info) {
    return info.param.name;
}

class ParseIeee1284IdTest : public testing::TestWithParam<IdCase> {};

TEST_P(ParseIeee1284IdTest, FindsMakerAndModel) {
    // Short keys MFG and MDL and long keys MANUFACTURER and MODEL are both accepted.
    const Ieee1284Names names = ParseIeee1284Id(GetParam().id);
    EXPECT_EQ(names.manufacturer, GetParam().manufacturer);
    EXPECT_EQ(names.model, GetParam().model);
}

// The first non-empty value of either spelling wins, an empty one gives way to a later key, a
// value is split only at its first colon, so "TM:T88" stays whole, and a key must match in full,
// so MFGX, XMDL and MODELS are ignored.
INSTANTIATE_TEST_SUITE_P(
    Ids, ParseIeee1284IdTest,
    testing::Values(IdCase{"Short", "MFG:EPSON;CMD:ESC/POS;MDL:TM-T88V;", "EPSON", "TM-T88V"},
                    IdCase{"Long", "MANUFACTURER:Star;MODEL:TSP100;", "Star", "TSP100"},
                    IdCase{"NoFinalSemicolon", "MDL:TM-T88V;MFG:EPSON", "EPSON", "TM-T88V"},
                    IdCase{"FirstWins", "MFG:A;MANUFACTURER:B;MDL:C;MODEL:D;", "A", "C"},
                    IdCase{"EmptyValueGivesWay", "MFG:;MANUFACTURER:B;", "B", ""},
                    IdCase{"ValueWithColon", "MDL:TM:T88;", "", "TM:T88"},
                    IdCase{"KeyMustMatchWhole", "MFGX:A;XMDL:B;MODELS:C;", "", ""},
                    IdCase{"NoFields", "garbage without separators", "", ""},
                    IdCase{"Empty", "", "", ""}),
    PrintIdName);

} // namespace
