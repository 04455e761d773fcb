// SPDX-License-Identifier: MIT
// The messages of failed network sends. Each is one line without a final full stop; the
// reasons a technician can act on have words of their own, any other reads as the system's
// text for its errno.
#include "ports/network/network_channel.h"

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <netinet/in.h>
#include <system_error>

namespace {

// "3 s", "10 s", "0.25 s".
std::string Seconds(std::chrono::milliseconds limit) {
    // Whole seconds come first, and any remainder is appended as a decimal fraction, so 3000 ms
    // gives "3 s".
    const auto ms = limit.count();
    std::string text = std::to_string(ms / 1000);
    if (const auto fraction = ms % 1000) {
        // Adding 1000 and dropping the first digit pads the fraction to three digits, keeping
        // leading zeros: 250 gives "250", trimmed to "25" for "0.25 s"; 5 gives "005", so 1005 ms
        // reads "1.005 s".
        std::string digits = std::to_string(1000 + fraction).substr(1);
        digits.erase(digits.find_last_not_of('0') + 1);
        text += "." + digits;
    }
    return text + " s";
}

std::string SystemText(int reason) {
    // The first letter of the system's text is lowercased so that it reads on after ": ", e.g.
    // "Connection refused" becomes "connection refused".
    std::string text = std::generic_category().message(reason);
    if (!text.empty()) {
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    }
    return text;
}

std::string Zone(const NetworkAddress& address) {
    // Everything after the first %, e.g. "eth0" from "fe80::1%eth0"; empty when the host has no %.
    const size_t percent = address.host.find('%');
    return percent == std::string::npos ? std::string() : address.host.substr(percent + 1);
}

bool IsLinkLocal(const std::string& host) {
    in6_addr address{};
    // Only a host that parses as an IPv6 literal can be link-local here; an IPv4 literal or a name
    // gives false.
    return inet_pton(AF_INET6, host.c_str(), &address) == 1 && IN6_IS_ADDR_LINKLOCAL(&address);
}

// The address cannot be used as written: a zone on an address that takes none, a link-local
// address without its zone, or some other reason of the system's.
std::string UnusableAddressReason(const NetworkAddress& address, int reason) {
    const std::string zone = Zone(address);
    // A zone takes precedence: when one is written, the message is about it, whatever the address
    // is.
    if (!zone.empty()) {
        return "the network interface after % (" + zone +
               ") goes only with a link-local address (fe80::...); leave it out";
    }
    if (IsLinkLocal(address.host)) {
        return "a link-local address needs its network interface after %, as in "
               "[fe80::1%eth0]";
    }
    return SystemText(reason);
}

std::string FindNameMessage(const NetworkAddress& address, int reason,
                            std::chrono::milliseconds limit) {
    const std::string start = "Cannot find the network printer " + address.host + ": ";
    // Only ETIMEDOUT uses `limit`; every message names the host as written, never an IP address it
    // led to.
    switch (reason) {
    case ENOENT:
        return start + "name not found";
    case EAGAIN:
        return start + "the name service cannot be reached (check this computer's network "
                       "settings, or give the printer's IP address)";
    case ETIMEDOUT:
        return start + "no answer from the name service within " + Seconds(limit) +
               " (check this computer's network settings, or give the printer's IP address)";
    default:
        return start + SystemText(reason);
    }
}

std::string ConnectMessage(const NetworkAddress& address, const std::string& shown, int reason,
                           std::chrono::milliseconds limit, int addresses) {
    const std::string start = "Cannot connect to " + shown + ": ";
    switch (reason) {
    case ECONNREFUSED:
        return start + "connection refused (the printer may be serving another connection, "
                       "or nothing listens on that port)";
    case ETIMEDOUT:
        // With several silent addresses, their number replaces "no answer": 2 addresses and a 3000
        // ms limit read "none of its 2 addresses answered within 3 s".
        return start +
               (addresses > 1 ? "none of its " + std::to_string(addresses) + " addresses answered"
                              : std::string("no answer")) +
               " within " + Seconds(limit) +
               " (check the address, the cable and that the printer is on)";
    case EHOSTUNREACH:
        return start + "the printer cannot be reached (check the address, the cable and that "
                       "the printer is on)";
    case ENETUNREACH:
        return start + "no network of this computer leads there (check the address and this "
                       "computer's network settings)";
    case ENODEV:
        // The zone is the interface name that was not found, taken from the host as written.
        return start + "this computer has no network interface " + Zone(address);
    case EINVAL:
        return start + UnusableAddressReason(address, reason);
    default:
        return start + SystemText(reason);
    }
}

std::string SendMessage(const std::string& shown, int reason, std::chrono::milliseconds limit) {
    const std::string start = "Connection to " + shown + " lost while sending: ";
    switch (reason) {
    case ETIMEDOUT:
        // A zero limit means the system gave up on the connection; otherwise our stall limit ran
        // out, and the message drops the "lost while sending" start, e.g. "The printer at ... took
        // nothing for 10 s".
        if (limit == std::chrono::milliseconds::zero()) {
            return start + "the connection timed out (the printer stopped answering)";
        }
        return "The printer at " + shown + " took nothing for " + Seconds(limit);
    case ECONNRESET:
        return start + "connection reset by the printer";
    case EPIPE:
        return start + "the printer closed the connection";
    default:
        return start + SystemText(reason);
    }
}

std::string ReceiveMessage(const std::string& shown, int reason) {
    const std::string start = "Connection to " + shown + " lost while asking the printer: ";
    switch (reason) {
    case ECONNRESET:
        return start + "connection reset by the printer";
    case EPIPE:
        return start + "the printer closed the connection";
    default:
        return start + SystemText(reason);
    }
}

} // namespace

// MessageFor runs in the base initializer, before `address` and `connectedTo` are moved into the
// members, so it still sees their values.
NetworkError::NetworkError(NetworkStep step, NetworkAddress address, int reason,
                           std::string connectedTo, std::chrono::milliseconds limit, int addresses)
    : ActionError(MessageFor(step, address, reason, connectedTo, limit, addresses)), step_(step),
      address_(std::move(address)), reason_(reason), connectedTo_(std::move(connectedTo)),
      limit_(limit), addresses_(addresses) {}

std::string NetworkError::MessageFor(NetworkStep step, const NetworkAddress& address, int reason,
                                     const std::string& connectedTo,
                                     std::chrono::milliseconds limit, int addresses) {
    const std::string shown =
        connectedTo.empty() ? address.Text() : address.Text() + " at " + connectedTo;
    // Cancellation is checked before the step, so every step reports it in the same words.
    if (reason == ECANCELED) {
        return "Sending to " + shown + " was cancelled";
    }
    switch (step) {
    case NetworkStep::FindName:
        return FindNameMessage(address, reason, limit);
    case NetworkStep::Connect:
        return ConnectMessage(address, shown, reason, limit, addresses);
    case NetworkStep::Send:
    // Finish shares the wording of Send: both fail while bytes are still on their way.
    case NetworkStep::Finish:
        return SendMessage(shown, reason, limit);
    case NetworkStep::Receive:
        return ReceiveMessage(shown, reason);
    }
    // This line is reached only for a step value outside the enumerators; it falls back to the
    // Send wording.
    return SendMessage(shown, reason, limit);
}
