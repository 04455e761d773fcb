// SPDX-License-Identifier: MIT
#include "ports/syscalls.h"

#include <fcntl.h>
#include <netdb.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Each entry is a captureless lambda, which converts to the plain function pointer its SysCalls
// field holds; the initializers are positional, so they must follow the order of the fields in
// syscalls.h.
const SysCalls kReal{
    [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
    [](int fd, const void* data, size_t size) { return ::write(fd, data, size); },
    [](pollfd* fds, nfds_t count, int timeoutMs) { return ::poll(fds, count, timeoutMs); },
    [](int fd) { return ::close(fd); },
    [](int fd, struct stat* info) { return ::fstat(fd, info); },
    [](int fd, unsigned long request, void* arg) { return ::ioctl(fd, request, arg); },
    [](int fd, int operation) { return ::flock(fd, operation); },
    [](int domain, int type, int protocol) { return ::socket(domain, type, protocol); },
    [](int fd, const sockaddr* address, socklen_t length) {
        return ::connect(fd, address, length);
    },
    [](int fd, const void* data, size_t size, int flags) { return ::send(fd, data, size, flags); },
    [](int fd, void* data, size_t size, int flags) { return ::recv(fd, data, size, flags); },
    [](int fd, int how) { return ::shutdown(fd, how); },
    [](int fd, int level, int name, void* value, socklen_t* length) {
        return ::getsockopt(fd, level, name, value, length);
    },
    [](int fd, int level, int name, const void* value, socklen_t length) {
        return ::setsockopt(fd, level, name, value, length);
    },
    [](const char* host, const char* service, const addrinfo* hints, addrinfo** result) {
        return ::getaddrinfo(host, service, hints, result);
    },
    [](int fd, off_t length) { return ::ftruncate(fd, length); },
    [](int fd, void* data, size_t size) { return ::read(fd, data, size); },
};

// Tests replace entries in this copy through sys(), while kReal stays untouched, so RealSysCalls
// can still give a wrapping test the original call.
SysCalls current = kReal;

} // namespace

// The reference is mutable and process-wide, so an entry replaced through it is seen by every
// later call in every thread.
SysCalls& sys() {
    return current;
}

const SysCalls& RealSysCalls() {
    return kReal;
}
