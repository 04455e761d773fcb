// SPDX-License-Identifier: MIT
#include "ports/node_access.h"

#include "ports/device_text.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

constexpr size_t kMaxNameChars = 32;

// Membership counts through the effective group as well as the supplementary list, since the
// kernel checks both.
bool InGroup(const Credentials& who, gid_t gid) {
    return who.gid == gid ||
           std::find(who.groups.begin(), who.groups.end(), gid) != who.groups.end();
}

// Calls a getXXid_r function with a buffer that grows until the entry fits (at most 1 MiB);
// the name it found, or the number.
template <typename Entry, typename Id, typename Lookup, typename Name>
std::string NameOf(Id id, Lookup lookup, Name name) {
    // The buffer doubles on each ERANGE (1 KiB, 2 KiB, up to 1 MiB). If the entry still does not
    // fit, the lookup fails, or no entry exists (result stays null), the number is returned.
    std::vector<char> buffer(1024);
    Entry entry{};
    Entry* result = nullptr;
    int error = 0;
    while ((error = lookup(id, &entry, buffer.data(), buffer.size(), &result)) == ERANGE &&
           buffer.size() < 1024 * 1024) {
        buffer.resize(buffer.size() * 2);
    }
    if (error == 0 && result != nullptr) {
        return OneLineText(name(*result), kMaxNameChars);
    }
    return std::to_string(id);
}

} // namespace

Credentials Credentials::OfProcess() {
    Credentials who{::geteuid(), ::getegid(), {}};
    // The list can grow between the two calls; ask again until it fits.
    for (int count = ::getgroups(0, nullptr); count > 0;) {
        who.groups.resize(static_cast<size_t>(count));
        const int filled = ::getgroups(count, who.groups.data());
        if (filled >= 0) {
            who.groups.resize(static_cast<size_t>(filled));
            break;
        }
        // EINVAL means the list outgrew `count`, so the size is asked again. Any other failure
        // sets count to 0, which ends the loop with no supplementary groups.
        count = errno == EINVAL ? ::getgroups(0, nullptr) : 0;
        who.groups.clear();
    }
    return who;
}

NodeAccess JudgeNodeAccess(const struct stat& node, unsigned need, const Credentials& who) {
    // Only one class of bits applies, owner before group before others. An owner whose owner bits
    // deny access is refused even when the group bits would allow it.
    const unsigned groupBits = (node.st_mode >> 3) & 7u;
    unsigned granted = node.st_mode & 7u;
    if (who.uid == node.st_uid) {
        granted = (node.st_mode >> 6) & 7u;
    } else if (InGroup(who, node.st_gid)) {
        granted = groupBits;
    }
    NodeAccess access;
    access.allowed = who.uid == 0 || (granted & need) == need;
    // Example: mode 0660 and group 20, for a user who is neither owner nor in group 20 and needs
    // read and write (6). The other bits give 0, so access is refused, and since the group bits 6
    // cover 6, group 20 is offered to join.
    if (!access.allowed && who.uid != node.st_uid && node.st_gid != 0 &&
        (groupBits & need) == need && !InGroup(who, node.st_gid)) {
        access.groupToJoin = node.st_gid;
    }
    return access;
}

std::string GroupNameOf(gid_t gid) {
    return NameOf<group>(gid, ::getgrgid_r, [](const group& g) { return g.gr_name; });
}

std::string UserNameOf(uid_t uid) {
    return NameOf<passwd>(uid, ::getpwuid_r, [](const passwd& p) { return p.pw_name; });
}
