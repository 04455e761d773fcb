// SPDX-License-Identifier: MIT
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

// Whose access to a device node is judged. uid 0 may open everything.
struct Credentials {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups; // supplementary groups
    // The effective user, group and supplementary groups of this process.
    static Credentials OfProcess();
};

inline constexpr unsigned kMayRead = 4;
inline constexpr unsigned kMayWrite = 2;

// Whether `who` may open a node with the rights in `need` (kMayRead | kMayWrite), judged from
// its owner, group and mode as the kernel does (access control lists are not read).
struct NodeAccess {
    bool allowed = false;
    // The node's group when joining it would give access; none for root's group, for the owner
    // (the owner gets the owner's bits only) and for a group the user is already in.
    std::optional<gid_t> groupToJoin;
};
NodeAccess JudgeNodeAccess(const struct stat& node, unsigned need, const Credentials& who);

// The group's name ("dialout"), or its number where the system knows no name.
std::string GroupNameOf(gid_t gid);
// The user's name ("root"), or the number.
std::string UserNameOf(uid_t uid);
