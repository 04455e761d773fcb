// SPDX-License-Identifier: MIT
#include "window/window_session.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder Qt falls back to: its temporary folder (TMPDIR, else /tmp) and the user's name.
std::string FallbackRuntimeDirectory() {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    std::string folder = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    // Trailing slashes are trimmed but a lone "/" is kept, so "/tmp//" gives "/tmp".
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    const passwd* user = getpwuid(geteuid());
    // If the user has no passwd entry, the numeric user id names the folder.
    return folder + "/runtime-" + (user != nullptr ? user->pw_name : std::to_string(geteuid()));
}

} // namespace

void ProvideRuntimeDirectory() {
    const char* current = std::getenv("XDG_RUNTIME_DIR");
    if (current != nullptr && *current != '\0') {
        return;
    }
    const std::string folder = FallbackRuntimeDirectory();
    // An existing entry is accepted here and checked below.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return;
    }
    struct stat info {};
    // lstat does not follow a link, so only a real folder owned by the effective user is taken.
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid()) {
        return;
    }
    // chmod runs only when the permission bits differ from 0700.
    if ((info.st_mode & 07777) != 0700 && chmod(folder.c_str(), 0700) != 0) {
        return;
    }
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
}
