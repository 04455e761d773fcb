// SPDX-License-Identifier: MIT
// Preloaded into the real program by tests: a write to a terminal that sleeps 6 s through every
// signal before it is made, as a driver in a wait that no signal ends would.
#include <dlfcn.h>

#include <cerrno>
#include <ctime>
#include <unistd.h>

extern "C" ssize_t write(int fd, const void* data, size_t size) {
    using Write = ssize_t (*)(int, const void*, size_t);
    static const auto real = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
    if (isatty(fd) != 0) {
        timespec left{6, 0};
        while (nanosleep(&left, &left) != 0 && errno == EINTR) {
        }
    }
    return real(fd, data, size);
}
