// SPDX-License-Identifier: MIT
// Preloaded into the real program by tests: the thread start that THREAD_START_FAILS_AT counts
// to (1 for the first) fails with EAGAIN, as when the system has no room for another thread.
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*start)(void*), void* argument) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    static std::atomic<int> started{0};
    const char* failing = std::getenv("THREAD_START_FAILS_AT");
    if (failing != nullptr && ++started == std::atoi(failing)) {
        return EAGAIN;
    }
    return real(thread, attributes, start, argument);
}
