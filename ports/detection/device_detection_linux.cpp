// SPDX-License-Identifier: MIT
#include "ports/detection/device_detection.h"

#include "ports/device_text.h"

#include "ports/syscalls.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

namespace {

// sysfs attributes hold at most a page; the usblp driver caches at most 1 KiB of device ID.
constexpr size_t kMaxAttributeBytes = 4096;
// Longest name taken from one sysfs string (maker, model, address).
constexpr size_t kMaxFieldChars = 64;
constexpr const char* kDash = " \u2014 ";

std::string MakerAndModelOf(std::string_view maker, std::string_view model) {
    return MakerAndModel(maker, model, kMaxFieldChars);
}

// ---- files -----------------------------------------------------------------------------

// At most kMaxAttributeBytes of a regular file; nullopt when it is missing, unreadable or no
// regular file. Opened non-blocking and not through a final symbolic link, so that a stray
// FIFO or device in its place can neither stall nor be opened as a terminal.
std::optional<std::string> ReadAttribute(const std::string& path) {
    const int fd =
        sys().open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW, 0);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info {};
    std::string text(kMaxAttributeBytes, '\0');
    size_t filled = 0;
    bool failed = sys().fstat(fd, &info) != 0 || !S_ISREG(info.st_mode);
    while (!failed && filled < text.size()) {
        const ssize_t got = ::read(fd, text.data() + filled, text.size() - filled);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        failed = got < 0;
        if (got <= 0) {
            break;
        }
        filled += static_cast<size_t>(got);
    }
    sys().close(fd);
    if (failed) {
        return std::nullopt;
    }
    text.resize(filled);
    return text;
}

// A number written in decimal or, with 0x, in hexadecimal ("4\n", "0x3F8\n").
std::optional<unsigned long> ReadNumber(const std::string& path) {
    const std::string text = ReadAttribute(path).value_or("");
    std::string_view digits = TrimAscii(text);
    int base = 10;
    if (digits.starts_with("0x") || digits.starts_with("0X")) {
        digits.remove_prefix(2);
        base = 16;
    }
    unsigned long value = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

// The names in a directory, without . and ..; empty when it cannot be read.
std::vector<std::string> ListNames(const std::string& directory) {
    std::vector<std::string> names;
    const std::unique_ptr<DIR, int (*)(DIR*)> handle(::opendir(directory.c_str()), ::closedir);
    if (handle == nullptr) {
        return names;
    }
    while (const dirent* entry = ::readdir(handle.get())) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    return names;
}

// True for `prefix` followed by one or more decimal digits ("ttyS12" for "ttyS").
bool IsNumberedName(std::string_view name, std::string_view prefix) {
    return name.size() > prefix.size() && name.starts_with(prefix) &&
           std::all_of(name.begin() + static_cast<ptrdiff_t>(prefix.size()), name.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// ---- one scan --------------------------------------------------------------------------

struct Scan {
    const DetectionRoots& roots;
    const Credentials& who;
    std::filesystem::path sysRoot; // canonical
    std::map<gid_t, std::string> groupNames;
    std::vector<DetectedDevice> found;
};

// One device found in sysfs, before its node is looked at.
struct Candidate {
    DetectedKind kind;
    std::string kernelName;
    std::vector<std::string>
        nodes;         // below the dev root, preferred first; the last is the short one
    std::string what;  // sanitized; may be empty
    std::string aside; // appended to the kind's words
};

const std::string& GroupName(Scan& scan, gid_t gid) {
    const auto known = scan.groupNames.find(gid);
    if (known != scan.groupNames.end()) {
        return known->second;
    }
    return scan.groupNames.emplace(gid, GroupNameOf(gid)).first->second;
}

void JudgeAccess(Scan& scan, const struct stat& node, unsigned need, DetectedDevice& device) {
    const NodeAccess access = JudgeNodeAccess(node, need, scan.who);
    device.accessible = access.allowed;
    if (access.groupToJoin) {
        device.groupHint = GroupName(scan, *access.groupToJoin);
    }
}

// The words for each DetectedKind, in its order.
constexpr std::array<const char*, 5> kKindWords{"USB printer", "USB serial", "USB serial (CDC-ACM)",
                                                "built-in serial port", "Bluetooth serial link"};

// Lists the candidate under the first of its nodes that exists; a candidate without a node
// is left out, since nothing could open it.
void Add(Scan& scan, Candidate candidate) {
    struct stat node {};
    const auto exists = [&](const std::string& relative) {
        return ::stat((scan.roots.dev + "/" + relative).c_str(), &node) == 0 &&
               !S_ISDIR(node.st_mode);
    };
    const auto chosen = std::find_if(candidate.nodes.begin(), candidate.nodes.end(), exists);
    if (chosen == candidate.nodes.end()) {
        return;
    }
    DetectedDevice device{"/dev/" + *chosen, "", candidate.kind, false, "", candidate.kernelName};
    const bool printer = candidate.kind == DetectedKind::UsbPrinter;
    JudgeAccess(scan, node, printer ? kMayWrite : kMayRead | kMayWrite, device);
    std::string& text = device.description;
    text = candidate.what.empty() ? "" : candidate.what + kDash;
    text += kKindWords.at(static_cast<size_t>(candidate.kind));
    text += candidate.aside;
    if (*chosen != candidate.nodes.back()) {
        text += ", /dev/" + candidate.nodes.back();
    }
    if (!device.groupHint.empty()) {
        text += kDash + std::string("join the group ") + device.groupHint + " to use it";
    } else if (!device.accessible) {
        text += kDash + std::string("no permission to open it");
    }
    scan.found.push_back(std::move(device));
}

struct UsbIdentity {
    std::string manufacturer; // raw
    std::string product;      // raw
    std::string ids;          // "0403:6001", or empty
};

bool IsUsbId(std::string_view text) {
    return text.size() == 4 && std::all_of(text.begin(), text.end(), [](char c) {
               return std::isxdigit(static_cast<unsigned char>(c)) != 0;
           });
}

// The strings of the USB device at or above `from`: the nearest directory with an idVendor
// attribute, at most four levels up and never above the sys root. Empty when there is none.
UsbIdentity ReadUsbIdentity(const Scan& scan, const std::string& from) {
    std::error_code error;
    std::filesystem::path directory = std::filesystem::canonical(from, error);
    for (int level = 0; !error && level <= 4; ++level, directory = directory.parent_path()) {
        const auto [outside, rest] = std::mismatch(scan.sysRoot.begin(), scan.sysRoot.end(),
                                                   directory.begin(), directory.end());
        if (outside != scan.sysRoot.end()) {
            break;
        }
        const auto attribute = [&](const char* name) {
            return ReadAttribute((directory / name).string());
        };
        const std::optional<std::string> vendor = attribute("idVendor");
        if (!vendor) {
            continue;
        }
        const std::string product = attribute("idProduct").value_or("");
        UsbIdentity identity{attribute("manufacturer").value_or(""),
                             attribute("product").value_or(""), ""};
        if (IsUsbId(TrimAscii(*vendor)) && IsUsbId(TrimAscii(product))) {
            identity.ids = std::string(TrimAscii(*vendor)) + ":" + std::string(TrimAscii(product));
        }
        return identity;
    }
    return {};
}

void FindUsbPrinters(Scan& scan) {
    const std::string classDir = scan.roots.sys + "/class/usbmisc/";
    for (const std::string& name : ListNames(classDir)) {
        if (!IsNumberedName(name, "lp")) {
            continue;
        }
        const std::string interface = classDir + name + "/device";
        const Ieee1284Names id =
            ParseIeee1284Id(ReadAttribute(interface + "/ieee1284_id").value_or(""));
        UsbIdentity usb;
        if (id.manufacturer.empty() || id.model.empty()) {
            usb = ReadUsbIdentity(scan, interface);
        }
        const std::string& maker = id.manufacturer.empty() ? usb.manufacturer : id.manufacturer;
        const std::string& model = id.model.empty() ? usb.product : id.model;
        Add(scan,
            {DetectedKind::UsbPrinter, name, {"usb/" + name}, MakerAndModelOf(maker, model), ""});
    }
}

// The /dev/serial/by-id link of each tty it names, by the tty's name; the first by name wins.
// Names with spaces, controls or non-ASCII bytes are passed over: they go into the port box.
std::map<std::string, std::string> StableSerialNames(const Scan& scan) {
    std::map<std::string, std::string> byTty;
    const std::string directory = scan.roots.dev + "/serial/by-id/";
    std::vector<std::string> links = ListNames(directory);
    std::sort(links.begin(), links.end());
    for (const std::string& link : links) {
        if (!std::all_of(link.begin(), link.end(), [](char c) { return c > ' ' && c < 0x7F; })) {
            continue;
        }
        std::array<char, PATH_MAX> target{};
        const ssize_t length = ::readlink((directory + link).c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<size_t>(length) >= target.size()) {
            continue;
        }
        const std::string_view path(target.data(), static_cast<size_t>(length));
        byTty.emplace(path.substr(path.find_last_of('/') + 1), "serial/by-id/" + link);
    }
    return byTty;
}

void AddUsbSerial(Scan& scan, const std::string& name, DetectedKind kind,
                  const std::map<std::string, std::string>& stableNames) {
    const UsbIdentity usb =
        ReadUsbIdentity(scan, scan.roots.sys + "/class/tty/" + name + "/device");
    std::string what = MakerAndModelOf(usb.manufacturer, usb.product);
    if (!usb.ids.empty()) {
        what += (what.empty() ? "" : " ") + ("(" + usb.ids + ")");
    }
    Candidate candidate{kind, name, {}, what, ""};
    if (const auto stable = stableNames.find(name); stable != stableNames.end()) {
        candidate.nodes.push_back(stable->second);
    }
    candidate.nodes.push_back(name);
    Add(scan, std::move(candidate));
}

std::string Hex(unsigned long value) {
    std::array<char, 24> text{};
    std::snprintf(text.data(), text.size(), "0x%lX", value);
    return text.data();
}

// Built-in ports: serial_core's attributes tell whether a UART answered at the port's address.
// On kernels before 5.7 they are readable by root only (mode 0440), so an ordinary user often
// cannot tell; such a port is listed, and says so.
void AddBuiltInSerial(Scan& scan, const std::string& name) {
    static constexpr std::array<const char*, 14> kUartNames{
        "",        "8250",  "16450",    "16550",  "16550A", "Cirrus", "16650",
        "16650V2", "16750", "Startech", "16C950", "16654",  "16850",  "RSA"};
    const std::string directory = scan.roots.sys + "/class/tty/" + name + "/";
    const std::optional<unsigned long> type = ReadNumber(directory + "type");
    const std::optional<unsigned long> port = ReadNumber(directory + "port");
    const std::optional<unsigned long> memory = ReadNumber(directory + "iomem_base");
    if ((type && *type == 0) || (port && memory && *port == 0 && *memory == 0)) {
        return; // PORT_UNKNOWN, or no address: no UART behind this name
    }
    Candidate candidate{DetectedKind::BuiltInSerial, name, {name}, "", ""};
    if (!type) {
        candidate.aside = " (cannot tell whether a UART is fitted)";
    } else {
        candidate.what = *type < kUartNames.size() ? std::string(kUartNames[*type]) + " UART"
                                                   : "UART type " + std::to_string(*type);
        if (port && *port != 0) {
            candidate.what += " at I/O " + Hex(*port);
        } else if (memory && *memory != 0) {
            candidate.what += " at memory " + Hex(*memory);
        }
    }
    Add(scan, std::move(candidate));
}

void AddBluetooth(Scan& scan, const std::string& name) {
    const std::string directory = scan.roots.sys + "/class/tty/" + name + "/";
    std::string what =
        OneLineText(ReadAttribute(directory + "address").value_or(""), kMaxFieldChars);
    if (const std::optional<unsigned long> channel = ReadNumber(directory + "channel")) {
        what += (what.empty() ? "channel " : ", channel ") + std::to_string(*channel);
    }
    Add(scan, {DetectedKind::Bluetooth, name, {name}, what, ""});
}

void FindTtys(Scan& scan) {
    const std::map<std::string, std::string> stableNames = StableSerialNames(scan);
    for (const std::string& name : ListNames(scan.roots.sys + "/class/tty")) {
        if (IsNumberedName(name, "ttyUSB")) {
            AddUsbSerial(scan, name, DetectedKind::UsbSerial, stableNames);
        } else if (IsNumberedName(name, "ttyACM")) {
            AddUsbSerial(scan, name, DetectedKind::UsbModem, stableNames);
        } else if (IsNumberedName(name, "ttyS")) {
            AddBuiltInSerial(scan, name);
        } else if (IsNumberedName(name, "rfcomm")) {
            AddBluetooth(scan, name);
        }
    }
}

} // namespace

std::vector<DetectedDevice> DetectDevices(const DetectionRoots& roots, const Credentials& who) {
    std::error_code error;
    Scan scan{roots, who, std::filesystem::canonical(roots.sys, error), {}, {}};
    if (error || !std::filesystem::is_directory(roots.dev, error)) {
        return {};
    }
    FindUsbPrinters(scan);
    FindTtys(scan);
    // Within a kind every kernel name has the same prefix and no leading zeros, so the shorter
    // name has the smaller number: lp2 sorts before lp10.
    std::sort(scan.found.begin(), scan.found.end(), [](const auto& a, const auto& b) {
        return std::tuple(a.kind, a.kernelName.size(), a.kernelName) <
               std::tuple(b.kind, b.kernelName.size(), b.kernelName);
    });
    return scan.found;
}
