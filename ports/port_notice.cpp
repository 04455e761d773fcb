// SPDX-License-Identifier: MIT
// The advice of the port notice: rules tried in order, the first that recognises the text
// gives the reason and the texts to type instead.
#include "ports/port_notice.h"

#include "ports/device_map.h"
#include "ports/device_text.h"
#include "ports/network_address.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string_view>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kScheme = "tcp://";
constexpr const char* kPrinterDevice = "/dev/usb/lp0";
constexpr const char* kSerialDevice = "/dev/ttyUSB0";

// ASCII only, so the result does not depend on the locale the way std::tolower's can.
char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string UpperAscii(std::string_view text) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    return upper;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool AllDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), IsDigit);
}

bool HasScheme(std::string_view text) {
    return text.size() >= kScheme.size() &&
           std::equal(kScheme.begin(), kScheme.end(), text.begin(),
                      [](char a, char b) { return a == LowerAscii(b); });
}

// A text split into its "tcp://" (as typed, or empty), its address and its ":PORT" (or empty).
struct Parts {
    std::string scheme;
    std::string_view address;
    std::string_view port; // with its colon
};

// The scheme is kept as typed in `scheme`, so suggestions rebuilt from the parts keep the user's
// letter case.
Parts Split(std::string_view text) {
    Parts parts;
    if (HasScheme(text)) {
        parts.scheme = std::string(text.substr(0, kScheme.size()));
        text.remove_prefix(kScheme.size());
    }
    // For "[...]" the port colon is searched only after the ']', and an unclosed '[' has no port.
    // Otherwise the last colon splits, so an unbracketed "fe80::1" becomes address "fe80:" and
    // port ":1"; the IPv6 rule therefore takes the whole text instead.
    const size_t close = text.starts_with('[') ? text.find(']') : std::string_view::npos;
    const size_t colon = close != std::string_view::npos ? text.find(':', close)
                         : text.starts_with('[')         ? std::string_view::npos
                                                         : text.rfind(':');
    parts.address = text.substr(0, colon);
    parts.port = colon == std::string_view::npos ? std::string_view() : text.substr(colon);
    return parts;
}

// ":PORT" when `port` is a valid one, else nothing (the default, 9100).
std::string KeptPort(std::string_view port) {
    // The port is checked by parsing it behind a fixed IPv4 literal. ":9100" is kept, while ":0",
    // ":09100" or ":" give an empty string.
    return ParseNetworkAddress("127.0.0.1" + std::string(port)) ? std::string(port) : "";
}

// The advice `text`, offering `suggested` to type; each of them stands in `text` word for word.
NoticeAdvice Advise(std::string reason, std::string text, std::vector<std::string> suggested) {
    // `where` stays empty here; AdviseOnPortText fills it with the text as typed unless a rule has
    // set it.
    return {"", std::move(reason), std::move(text), std::move(suggested)};
}

std::optional<NoticeAdvice> NothingChosen(std::string_view text) {
    if (!text.empty()) {
        return std::nullopt;
    }
    return Advise("No port is chosen",
                  "Choose a port from the list, or type a device path or a network printer", {});
}

std::optional<NoticeAdvice> BlankAtAnEnd(std::string_view text) {
    // The text has a blank at an end exactly when trimming shortens it. The trimmed text is
    // offered only when it names a port by itself.
    const std::string trimmed(TrimAscii(text));
    if (trimmed.size() == text.size()) {
        return std::nullopt;
    }
    const std::string reason =
        "That names no port: the text has a blank or a line break at its start or end";
    NoticeAdvice advice = NamesAPort(trimmed)
                              ? Advise(reason, "Remove it: type " + trimmed, {trimmed})
                              : Advise(reason,
                                       "Remove it; port names, device paths and network printers "
                                       "are taken exactly as typed",
                                       {});
    // The blank cannot be seen in the box, so the text is shown between quotes.
    advice.where = "\u201c" + std::string(text) + "\u201d";
    return advice;
}

// "COM1:", "LPT1:", "\\.\COM1", "com1", "COM5": a port as Windows names it.
std::optional<NoticeAdvice> WindowsPortName(std::string_view text) {
    std::string_view name = text;
    // Strips at most one "\\.\" prefix (4 characters) and one trailing colon. "\\.\com1" becomes
    // "COM1" and counts as decorated.
    const bool decorated = name.starts_with("\\\\.\\") || name.ends_with(':');
    name.remove_prefix(name.starts_with("\\\\.\\") ? 4 : 0);
    name.remove_suffix(name.ends_with(':') ? 1 : 0);
    const std::string upper = UpperAscii(name);
    const bool serial = upper.starts_with("COM");
    // The name must be COM or LPT followed by at least one digit and nothing else, so "COM" alone
    // and "COMX" are left to later rules.
    if ((!serial && !upper.starts_with("LPT")) || upper.size() == 3 ||
        !AllDigits(std::string_view(upper).substr(3))) {
        return std::nullopt;
    }
    const std::string device = serial ? kSerialDevice : kPrinterDevice;
    // A well-formed name that the port map does not know, such as COM5, gets the list of known
    // names. A known name was typed wrongly only in case or decoration.
    if (FindPortName(upper) == nullptr) {
        return Advise("That names no port: the port names are LPT1, LPT2 and COM1 to COM4",
                      "Choose LPT1, LPT2, COM1, COM2, COM3 or COM4, or type a device path such "
                      "as " +
                          device,
                      {"LPT1", "LPT2", "COM1", "COM2", "COM3", "COM4", device});
    }
    return Advise(decorated ? "That names no port: port names are written without \\\\.\\ "
                              "before them or a colon after them"
                            : "That names no port: port names are exact, case included",
                  "Type " + upper + ", or a device path such as " + device, {upper, device});
}

// Where a file of that name would be in the current folder, as a shell would take it.
std::string InCurrentFolder(const fs::path& relative) {
    // Falls back to /tmp when the current folder cannot be read. lexically_normal folds "./" and
    // ".." parts, so "./a.bin" becomes "<folder>/a.bin".
    std::error_code error;
    fs::path folder = fs::current_path(error);
    if (error || !folder.is_absolute()) {
        folder = "/tmp";
    }
    return (folder / relative).lexically_normal().string();
}

std::optional<NoticeAdvice> WindowsPath(std::string_view text) {
    // A drive such as "C:\" or "C:/", or any backslash, marks a Windows path.
    const bool drive = text.size() >= 3 && std::isalpha(static_cast<unsigned char>(text[0])) &&
                       text[1] == ':' && (text[2] == '\\' || text[2] == '/');
    if (!drive && text.find('\\') == std::string_view::npos) {
        return std::nullopt;
    }
    // The name after the last backslash, slash or colon is kept. "C:\out\r.bin" gives "r.bin", and
    // a text ending in a separator gives an empty name, replaced by "receipt.bin".
    const std::string_view name = text.substr(text.find_last_of("\\/:") + 1);
    const std::string file = InCurrentFolder(name.empty() ? "receipt.bin" : name);
    return Advise("That names no port: a file or device on this computer is named by a path "
                  "beginning with /",
                  "Type " + file + " for a file in the current folder, or a device path such as " +
                      kPrinterDevice,
                  {file, kPrinterDevice});
}

std::optional<NoticeAdvice> PortOutOfRange(std::string_view text) {
    const Parts parts = Split(text);
    const std::string address = parts.scheme + std::string(parts.address);
    // Applies only when everything after the colon is digits (an empty port counts) and the
    // address alone, scheme kept, is a valid network address.
    if (parts.port.empty() || !AllDigits(parts.port.substr(1)) || !ParseNetworkAddress(address)) {
        return std::nullopt;
    }
    std::string_view digits = parts.port.substr(1);
    // Leading zeros are dropped. The length is checked before std::stoi, so it cannot overflow.
    // ":09100" gives 9100, while ":70000" and ":000" fall back to 9100.
    digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
    const bool usable =
        !digits.empty() && digits.size() <= 5 && std::stoi(std::string(digits)) <= 65535;
    const std::string fixed = address + ":" + (usable ? std::string(digits) : "9100");
    return Advise("That names no network printer: the port after the colon is a number from 1 "
                  "to 65535, written without leading zeros",
                  "Type " + fixed + (usable ? "" : " (9100 is the usual port of network printers)"),
                  {fixed});
}

// A host that is made of numbers: an IPv4 address in another form than four decimal numbers.
std::optional<NoticeAdvice> NumberAsHost(std::string_view text) {
    const Parts parts = Split(text);
    const std::string host(parts.address);
    // The last label is the part after the final dot, or the whole host when there is no dot.
    const std::string_view last = std::string_view(host).substr(host.rfind('.') + 1);
    const bool hex = last.size() >= 2 && last[0] == '0' && LowerAscii(last[1]) == 'x';
    // Only hosts made of hex digits, x and dots whose last label is decimal or "0x..." are taken.
    if (host.empty() || (!hex && !AllDigits(last)) ||
        host.find_first_not_of("0123456789abcdefxABCDEFX.") != std::string::npos) {
        return std::nullopt;
    }
    in_addr address{};
    char dotted[INET_ADDRSTRLEN] = {};
    if (host.find_first_of("xX") != std::string::npos && inet_aton(host.c_str(), &address) != 0 &&
        inet_ntop(AF_INET, &address, dotted, sizeof dotted) != nullptr) {
        const std::string fixed = parts.scheme + dotted + KeptPort(parts.port);
        return Advise("That names no port: a host name cannot be a number, and " + host +
                          " is the IPv4 address " + dotted + " written in hexadecimal",
                      "Type " + fixed, {fixed});
    }
    return Advise("That names no port: an IPv4 address is four numbers from 0 to 255 joined by "
                  "dots, without leading zeros",
                  "Type all four, as in 192.168.1.50", {"192.168.1.50"});
}

std::optional<NoticeAdvice> Ipv6WithoutBrackets(std::string_view text) {
    const Parts parts = Split(text);
    // A bracketed address reaches this rule only with an empty zone ("[fe80::1%]"). Any other
    // bracketed text returns nothing.
    const bool bracketed = parts.address.starts_with('[') && parts.address.ends_with(']');
    // Without brackets every colon belongs to the address.
    std::string_view inner = bracketed ? parts.address.substr(1, parts.address.size() - 2)
                                       : text.substr(parts.scheme.size());
    // A trailing '%' with no interface is removed before the address is checked.
    const bool emptyZone = inner.ends_with('%');
    inner.remove_suffix(emptyZone ? 1 : 0);
    const std::string address = parts.scheme + "[" + std::string(inner) + "]";
    const std::string fixed = address + (bracketed ? KeptPort(parts.port) : "");
    // The rebuilt bracketed text must parse, so texts that are not IPv6 at all fall through to
    // later rules.
    if ((bracketed && !emptyZone) || inner.empty() || !ParseNetworkAddress(fixed)) {
        return std::nullopt;
    }
    // FE8 to FEB are the first three hex digits of every address in fe80::/10. Those addresses are
    // offered a zone, for example "[fe80::1%eth0]"; any other address gets the suggestion to drop
    // the '%'.
    const std::string start = UpperAscii(inner.substr(0, 3)); // fe80::/10
    const bool linkLocal = start == "FE8" || start == "FE9" || start == "FEA" || start == "FEB";
    if (emptyZone && linkLocal) {
        const std::string zoned = parts.scheme + "[" + std::string(inner) + "%eth0]" +
                                  (bracketed ? KeptPort(parts.port) : "");
        return Advise("That names no port: the network interface after % is missing",
                      "Type the name of the interface after %, as in " + zoned +
                          " (\"ip link\" lists them)",
                      {zoned});
    }
    if (emptyZone) {
        return Advise("That names no port: the network interface after % is missing",
                      "Leave % out, as only link-local addresses (fe80::...) take one: type " +
                          fixed,
                      {fixed});
    }
    // For an unbracketed text any port-like tail was taken as part of the address, so "::1" is
    // offered as "[::1]" and as "[::1]:9100".
    return Advise("That names no port: an IPv6 address stands between brackets",
                  "Type " + fixed + ", or " + address + ":9100 with a port after the brackets",
                  {fixed, address + ":9100"});
}

// A file name (capture.bin) and a host name (printer.local) can look alike; the last part
// tells them apart where it is a file type.
bool LooksLikeAFile(std::string_view text) {
    static constexpr std::array<std::string_view, 12> kFileTypes{
        "bin", "prn", "txt", "raw", "dat", "out", "log", "hex", "esc", "pos", "cap", "escpos"};
    // The part after the last dot is compared case-blind: "capture.BIN" looks like a file, while
    // "printer.local" does not. A text without a dot never does.
    const std::string type = UpperAscii(text.substr(text.rfind('.') + 1));
    return text.find('.') != std::string_view::npos &&
           std::any_of(kFileTypes.begin(), kFileTypes.end(),
                       [&](std::string_view known) { return UpperAscii(known) == type; });
}

std::optional<NoticeAdvice> HostNameWithoutScheme(std::string_view text) {
    const std::string withScheme = "tcp://" + std::string(text);
    // A single word is more often a mistyped port name than a printer's name.
    if (HasScheme(text) || text.find_first_of(".:") == std::string_view::npos ||
        LooksLikeAFile(Split(text).address) || !ParseNetworkAddress(withScheme)) {
        return std::nullopt;
    }
    return Advise("That names no port: a printer's host name needs tcp:// before it",
                  "Type " + withScheme + ", or the printer's IP address", {withScheme});
}

std::optional<NoticeAdvice> RelativePath(std::string_view text) {
    if (HasScheme(text) || text.find_first_of("./") == std::string_view::npos) {
        return std::nullopt;
    }
    // "dev/usb/lp0" only lacks its leading slash; any other text with a dot or slash is placed in
    // the current folder.
    if (text.starts_with("dev/")) {
        const std::string device = "/" + std::string(text);
        return Advise("That names no port: a device is named by its whole path, beginning with /",
                      "Type " + device, {device});
    }
    const std::string path = InCurrentFolder(text);
    return Advise("That names no port: a file or device is named by its whole path, beginning "
                  "with /",
                  "Type " + path + " for the file in the current folder", {path});
}

std::optional<NoticeAdvice> NetworkText(std::string_view text) {
    // Catches every scheme text that the earlier, more specific rules did not recognise.
    if (!HasScheme(text)) {
        return std::nullopt;
    }
    return Advise("That names no network printer: tcp:// takes a host name or an address, and a "
                  "port from 1 to 65535 after a colon",
                  "Type it as tcp://printer.local, tcp://192.168.1.50:9100 or "
                  "tcp://[fe80::1%eth0]",
                  {"tcp://printer.local", "tcp://192.168.1.50:9100", "tcp://[fe80::1%eth0]"});
}

std::optional<NoticeAdvice> UnknownName(std::string_view) {
    // Accepts any text, so the rule loop always ends here at the latest.
    return Advise(
        "That names no port: port names are exact, case included",
        "Choose LPT1, LPT2, COM1-COM4 or a connected device from the list, or type a "
        "device path (/dev/usb/lp0) or a network printer (192.168.1.50, "
        "tcp://printer:9100)",
        {"LPT1", "LPT2", "COM1", "COM4", kPrinterDevice, "192.168.1.50", "tcp://printer:9100"});
}

using Rule = std::optional<NoticeAdvice> (*)(std::string_view text);

// Order matters. NothingChosen first means later rules never see an empty text. WindowsPath before
// RelativePath makes "C:/out/r.bin" get drive advice instead of being joined to the current
// folder. UnknownName closes the list.
constexpr Rule kRules[] = {
    NothingChosen,  BlankAtAnEnd, WindowsPortName,     WindowsPath,
    PortOutOfRange, NumberAsHost, Ipv6WithoutBrackets, HostNameWithoutScheme,
    RelativePath,   NetworkText,  UnknownName,
};

} // namespace

bool NamesAPort(const std::string& text) {
    // A text names a port when it is a known port name, any absolute path, or a valid network
    // address.
    return FindPortName(text) != nullptr || text.starts_with('/') ||
           ParseNetworkAddress(text).has_value();
}

NoticeAdvice AdviseOnPortText(const std::string& portText) {
    // The first rule that returns advice decides; the rules after it are not asked.
    for (const Rule rule : kRules) {
        if (std::optional<NoticeAdvice> advice = rule(portText)) {
            if (advice->where.empty()) {
                advice->where = portText;
            }
            return *advice;
        }
    }
    return {}; // not reached: the last rule takes any text
}
