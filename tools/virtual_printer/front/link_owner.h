// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// The symbolic link that names the printer's port, owned for as long as the printer runs.
class LinkOwner {
public:
    LinkOwner() = default;
    LinkOwner(const LinkOwner&) = delete;
    LinkOwner& operator=(const LinkOwner&) = delete;
    ~LinkOwner() { Remove(); }

    // Whether `path` may become the link: it does not exist or is a symbolic link. Anything
    // else (a regular file left by a send while no printer was running, a directory, a device)
    // is refused with a message saying what to do; "" when the path is usable.
    static std::string Check(const std::string& path);

    // Makes `path` a symbolic link to `target`, replacing a symbolic link that is there (a
    // stale one, or one another printer made) in one step. Returns "" on success or the error;
    // on success *note says whether a link to a still existing port was replaced.
    std::string Create(const std::string& path, const std::string& target, std::string* note);

    // Removes the link if it still points at this printer's port; a link that another printer
    // has made at the same path since is left alone. Safe to call more than once.
    void Remove();

private:
    std::string path_;
    std::string target_;
};
