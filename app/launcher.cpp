// SPDX-License-Identifier: MIT
// printer-test: with arguments, the command-line program runs one action and exits; without,
// the window program takes over. This process only hands itself over (same process, same
// arguments): it links nothing but the C library, so that each program loads just the
// libraries it needs and the hop costs next to nothing.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <unistd.h>

namespace {

// Writes into `path` the program `name` beside this one (a build tree) or in its libexec
// folder (installed), whichever is executable; false when neither is.
bool FindProgram(const char* name, char (&path)[PATH_MAX]) {
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        return false;
    }
    self[length] = '\0';
    *std::strrchr(self, '/') = '\0';
    for (const char* folder : {".", PRINTER_TEST_LIBEXEC_FROM_BIN}) {
        const int written = std::snprintf(path, PATH_MAX, "%s/%s/%s", self, folder, name);
        if (written > 0 && written < PATH_MAX && access(path, X_OK) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    const char* program = argc > 1 ? "printer-test-cli" : "printer-test-window";
    char path[PATH_MAX];
    if (!FindProgram(program, path)) {
        std::fprintf(stderr, "printer-test: cannot find %s beside it or in %s\n", program,
                     PRINTER_TEST_LIBEXEC_FROM_BIN);
        return 1;
    }
    execv(path, argv);
    std::fprintf(stderr, "printer-test: cannot start %s: %s\n", path, std::strerror(errno));
    return 1;
}
