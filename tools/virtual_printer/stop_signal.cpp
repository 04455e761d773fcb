// SPDX-License-Identifier: MIT
#include "tools/virtual_printer/stop_signal.h"

#include <atomic>
#include <csignal>
#include <initializer_list>

namespace {

// Lock-free atomics: safe in a signal handler, and read by the printer's thread while a window
// runs on another.
std::atomic<int> gStopSignal{0};
std::atomic<bool> gStopAsked{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

void OnStopSignal(int signal) {
    gStopSignal = signal;
    gStopAsked = true;
}

} // namespace

void InstallStopHandlers() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal; // no SA_RESTART: a blocked poll or write returns at once
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        sigaction(signal, &action, nullptr);
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, nullptr);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

bool StopRequested() {
    return gStopAsked;
}

int StopSignal() {
    return gStopSignal;
}

void RequestStop() {
    gStopAsked = true;
}

const char* SignalName(int signal) {
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    case SIGQUIT:
        return "SIGQUIT";
    default:
        return "a signal";
    }
}
