// SPDX-License-Identifier: MIT
#include "tools/virtual_printer/front/link_owner.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Returns "" when the path is not a symbolic link or cannot be read. Targets are read into a
// 4096-byte buffer with one byte held back, so a target longer than 4095 bytes comes back cut
// short. readlink adds no terminator, so the string is built from the returned length.
std::string ReadLink(const std::string& path) {
    char buffer[4096];
    const ssize_t n = readlink(path.c_str(), buffer, sizeof buffer - 1);
    return n < 0 ? std::string() : std::string(buffer, static_cast<size_t>(n));
}

// Only reached for a path that exists and is neither a symbolic link nor a regular file, so the
// last branch covers the remaining file types.
std::string KindOf(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a directory";
    }
    if (S_ISFIFO(mode)) {
        return "a named pipe";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    return "not a symbolic link";
}

} // namespace

std::string LinkOwner::Check(const std::string& path) {
    struct stat status {};
    // lstat judges the link itself, not what it points at. A missing path (lstat fails) or an
    // existing link is usable, and the result is "".
    if (lstat(path.c_str(), &status) != 0 || S_ISLNK(status.st_mode)) {
        return {};
    }
    if (S_ISREG(status.st_mode)) {
        return path +
               " is a regular file, probably a capture left by a send while no printer was "
               "running; remove it (rm " +
               path + ") and start the printer again";
    }
    return path + " is " + KindOf(status.st_mode) +
           ", not a link this printer may replace; remove it or choose another path";
}

std::string LinkOwner::Create(const std::string& path, const std::string& target,
                              std::string* note) {
    if (std::string refused = Check(path); !refused.empty()) {
        return refused;
    }
    // The old target is read before the rename replaces it, so that afterwards the code can tell
    // whether another port was displaced.
    const std::string old = ReadLink(path);
    // The new link is made beside the path and renamed over it, so that the path never names
    // nothing while an old link is replaced.
    const std::string temporary = path + ".new-" + std::to_string(getpid());
    // Clears a leftover temporary name from an earlier run that had the same process id; otherwise
    // symlink would fail with an existing file.
    unlink(temporary.c_str());
    if (symlink(target.c_str(), temporary.c_str()) != 0) {
        return "cannot create the link " + path + ": " + std::strerror(errno);
    }
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        unlink(temporary.c_str());
        return "cannot create the link " + path + ": " + std::strerror(error);
    }
    // Set only after a successful rename, so Remove() does nothing after a failed Create().
    path_ = path;
    target_ = target;
    struct stat status {};
    // stat follows the old link. For example, an old "/dev/pts/3" that still exists, replaced by
    // "/dev/pts/5", gives a note. An old link to our own target, or one to a vanished port, gives
    // "".
    const bool oldAlive = !old.empty() && old != target && stat(old.c_str(), &status) == 0;
    *note = oldAlive ? "replaced the link " + path + " to " + old +
                           ", which still exists (another printer may be running there)"
                     : "";
    return {};
}

void LinkOwner::Remove() {
    if (path_.empty()) {
        return;
    }
    // A link that another printer has pointed elsewhere since is kept. path_ is cleared either
    // way, so a second call returns at once.
    if (ReadLink(path_) == target_) {
        unlink(path_.c_str());
    }
    path_.clear();
}
