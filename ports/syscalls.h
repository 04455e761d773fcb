// SPDX-License-Identifier: MIT
#pragma once

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>

// The system calls that the device channel, the serial layer and the network channel make, behind
// one table so that a test can make any of them fail (EINTR, EAGAIN, EIO, ...). Production code
// calls them only through sys().
struct SysCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*write)(int fd, const void* data, size_t size);
    int (*poll)(pollfd* fds, nfds_t count, int timeoutMs);
    int (*close)(int fd);
    int (*fstat)(int fd, struct stat* info);
    int (*ioctl)(int fd, unsigned long request, void* arg);
    int (*flock)(int fd, int operation);
    int (*socket)(int domain, int type, int protocol);
    int (*connect)(int fd, const sockaddr* address, socklen_t length);
    ssize_t (*send)(int fd, const void* data, size_t size, int flags);
    ssize_t (*recv)(int fd, void* data, size_t size, int flags);
    int (*shutdown)(int fd, int how);
    int (*getsockopt)(int fd, int level, int name, void* value, socklen_t* length);
    int (*setsockopt)(int fd, int level, int name, const void* value, socklen_t length);
    // A name lookup; its result is released with freeaddrinfo(). A replacement that answers
    // must do so through the real lookup.
    int (*getaddrinfo)(const char* host, const char* service, const addrinfo* hints,
                       addrinfo** result);
    int (*ftruncate)(int fd, off_t length);
    ssize_t (*read)(int fd, void* data, size_t size);
};

// The table in use; the real calls unless a test has replaced entries.
SysCalls& sys();

// The real calls, for a test that wraps one of them.
const SysCalls& RealSysCalls();
