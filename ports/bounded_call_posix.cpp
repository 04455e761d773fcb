// SPDX-License-Identifier: MIT
// The watchdog of the bounded calls: one thread that signals the thread of each call that has
// passed its deadline or been cancelled. The signal's handler does nothing; installed without
// SA_RESTART, it makes the blocked system call return EINTR.
//
// The watchdog looks at the calls when the earliest deadline it knows of comes, and at least
// every second while calls are being made; it sleeps after 2 s without a call. A call whose
// deadline comes before the watchdog's next look wakes it. Waking it only then keeps the
// calling side cheap (it is on every write's path): two stores around the call and a load.
#include "ports/bounded_call.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <limits>
#include <mutex>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr auto kWatchInterval = 1000ms;
constexpr auto kInterruptAgain = 10ms; // a call still inside after its interruption
constexpr int kIdleLooks = 2;          // the watchdog sleeps after 2 s without a call
constexpr int kSlots = 64;
constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

int InterruptSignal() {
    return SIGRTMIN + 4;
}

int64_t Ticks(SteadyClock::time_point time) {
    return time.time_since_epoch().count();
}

int64_t Ticks(SteadyClock::duration duration) {
    return duration.count();
}

// One thread's bounded call: its deadline while it is inside one (0: none).
struct Slot {
    std::atomic<bool> used{false};
    std::atomic<pid_t> tid{0};
    std::atomic<int64_t> deadline{0};
    std::atomic<bool> cancelled{false};
};

std::array<Slot, kSlots> gSlots;
std::atomic<uint64_t> gCalls{0}; // counts calls, so that the watchdog can tell when it is idle
std::atomic<int64_t> gNextLook{kNever}; // when the watchdog looks next, unless woken

// How a call wakes the watchdog. Never destroyed: the watchdog may still be waiting on it while
// the process exits, and destroying a condition variable that a thread waits on blocks the exit
// for ever.
struct WakeUp {
    std::mutex mutex;
    std::condition_variable condition;
    bool due = false;
};

WakeUp& Wake() {
    static WakeUp* const wake = new WakeUp;
    return *wake;
}

void WakeWatchdog() {
    WakeUp& wake = Wake();
    std::lock_guard lock(wake.mutex);
    wake.due = true;
    wake.condition.notify_one();
}

void Interrupt(const Slot& slot) {
    if (const pid_t tid = slot.tid.load()) {
        syscall(SYS_tgkill, getpid(), tid, InterruptSignal());
    }
}

// Interrupts every call past its deadline or cancelled; returns when to look next: the earliest
// deadline still to come, soon again for a call still inside after its interruption, and
// `latest` at the latest. `running` tells whether any call is inside.
int64_t LookAtCalls(int64_t now, int64_t latest, bool& running) {
    int64_t next = latest;
    running = false;
    for (const Slot& slot : gSlots) {
        const int64_t deadline = slot.deadline.load();
        if (deadline == 0) {
            continue;
        }
        running = true;
        if (now >= deadline || slot.cancelled.load()) {
            Interrupt(slot);
            next = std::min(next, now + Ticks(kInterruptAgain));
        } else {
            next = std::min(next, deadline);
        }
    }
    return next;
}

// Publishes the next look, then looks at the calls once more: a call that began meanwhile and
// did not see the new time is seen here (the caller stores its deadline before it reads the
// time, the watchdog stores the time before it reads the deadlines, all sequentially
// consistent). Sleeps until that time unless a call wakes it first.
void SleepUntil(int64_t next) {
    gNextLook.store(next);
    bool running = false;
    if (LookAtCalls(Ticks(SteadyClock::now()), next, running) < next) {
        return;
    }
    WakeUp& wake = Wake();
    std::unique_lock lock(wake.mutex);
    const auto due = [&] { return wake.due; };
    if (next == kNever) {
        wake.condition.wait(lock, due);
    } else {
        wake.condition.wait_until(lock, SteadyClock::time_point(SteadyClock::duration(next)), due);
    }
    wake.due = false;
}

[[noreturn]] void WatchCalls() {
    uint64_t seenCalls = 0;
    for (int idleLooks = 0;; ++idleLooks) {
        const int64_t now = Ticks(SteadyClock::now());
        bool running = false;
        int64_t next = LookAtCalls(now, now + Ticks(kWatchInterval), running);
        const uint64_t calls = gCalls.load(std::memory_order_relaxed);
        if (calls != seenCalls || running) {
            seenCalls = calls;
            idleLooks = 0;
        } else if (idleLooks >= kIdleLooks) {
            next = kNever;
            idleLooks = 0;
        }
        SleepUntil(next);
    }
}

void StartWatchdog() {
    struct sigaction action {};
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: the interrupted call returns EINTR
    sigaction(InterruptSignal(), &action, nullptr);
    std::thread(WatchCalls).detach(); // runs to the end of the process
}

// Wakes the watchdog when the call's deadline comes before its next look, or the thread is
// cancelled (the call is to be interrupted at once).
void NoteCall(const Slot& slot, int64_t deadline) {
    gCalls.store(gCalls.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    if (deadline < gNextLook.load() || slot.cancelled.load(std::memory_order_relaxed)) {
        WakeWatchdog();
    }
}

// Gives the thread's slot back when the thread ends.
struct SlotRelease {
    Slot* slot = nullptr;
    ~SlotRelease() {
        if (slot != nullptr) {
            slot->tid = 0;
            slot->deadline = 0;
            slot->used = false;
        }
    }
};

thread_local Slot* tSlot = nullptr;

// Takes a slot for the calling thread on its first bounded call; nullptr when all are taken
// (its calls then run unwatched).
Slot* TakeSlot() {
    static std::once_flag started;
    std::call_once(started, StartWatchdog);
    for (Slot& slot : gSlots) {
        bool expected = false;
        if (slot.used.compare_exchange_strong(expected, true)) {
            slot.cancelled = false;
            slot.tid = static_cast<pid_t>(syscall(SYS_gettid));
            thread_local SlotRelease release;
            release.slot = &slot;
            tSlot = &slot;
            return &slot;
        }
    }
    return nullptr;
}

Slot* ThisThreadSlot() {
    return tSlot != nullptr ? tSlot : TakeSlot();
}

// Makes the call once with its deadline watched. The deadline is published before the
// watchdog's next look is read (see SleepUntil); the end of the call only needs to be seen soon.
int WatchedCall(Slot& slot, SteadyClock::time_point deadline, CallRef call) {
    const int64_t ticks = std::max<int64_t>(Ticks(deadline), 1); // 0 means "in no call"
    slot.deadline.store(ticks);
    NoteCall(slot, ticks);
    const int result = call();
    const int error = errno;
    slot.deadline.store(0, std::memory_order_release);
    errno = error;
    return result;
}

// The call again after each interruption, until it ends, its deadline passes or the thread is
// cancelled. A call made past its deadline is interrupted at the watchdog's next look.
int CallUntil(Slot& slot, SteadyClock::time_point deadline, CallRef call) {
    for (bool first = true;; first = false) {
        if (slot.cancelled.load(std::memory_order_relaxed)) {
            errno = ECANCELED;
            return -1;
        }
        if (!first && SteadyClock::now() >= deadline) {
            errno = ETIMEDOUT;
            return -1;
        }
        const int result = WatchedCall(slot, deadline, call);
        if (result != -1 || errno != EINTR) {
            return result;
        }
    }
}

} // namespace

int BoundedCall(SteadyClock::time_point deadline, CallRef call) {
    Slot* slot = ThisThreadSlot();
    return slot == nullptr ? call() : CallUntil(*slot, deadline, call);
}

// Made even when the thread is cancelled or the deadline has passed: a close must release its
// descriptor; the watchdog then interrupts whatever the driver waits for.
int BoundedCallOnce(SteadyClock::time_point deadline, CallRef call) {
    Slot* slot = ThisThreadSlot();
    return slot == nullptr ? call() : WatchedCall(*slot, deadline, call);
}

BoundedCallThread BoundedCallThread::Current() {
    const Slot* slot = ThisThreadSlot();
    return BoundedCallThread(slot == nullptr ? -1 : static_cast<int>(slot - gSlots.data()));
}

void BoundedCallThread::Cancel() const {
    if (slot_ >= 0) {
        Slot& slot = gSlots[static_cast<size_t>(slot_)];
        slot.cancelled = true;
        if (slot.deadline.load() != 0) {
            Interrupt(slot);
            WakeWatchdog(); // to interrupt it again should the driver go on waiting
        }
    }
}

void BoundedCallThread::ClearCancel() const {
    if (slot_ >= 0) {
        gSlots[static_cast<size_t>(slot_)].cancelled = false;
    }
}

bool BoundedCallThread::Cancelled() const {
    return slot_ >= 0 && gSlots[static_cast<size_t>(slot_)].cancelled.load();
}

SteadyClock::duration BoundedCallThread::Overrun() const {
    if (slot_ < 0) {
        return SteadyClock::duration::zero();
    }
    const int64_t deadline = gSlots[static_cast<size_t>(slot_)].deadline.load();
    const int64_t late = Ticks(SteadyClock::now()) - deadline;
    return deadline == 0 || late <= 0 ? SteadyClock::duration::zero() : SteadyClock::duration(late);
}

std::optional<SteadyClock::time_point> BoundedCallThread::CallDeadline() const {
    const int64_t deadline = slot_ < 0 ? 0 : gSlots[static_cast<size_t>(slot_)].deadline.load();
    if (deadline == 0) {
        return std::nullopt;
    }
    return SteadyClock::time_point(SteadyClock::duration(deadline));
}
