// SPDX-License-Identifier: MIT
// The watchdog of the bounded calls: one thread that, while calls are running, looks at them
// every few milliseconds and signals the thread of each call that has passed its deadline or
// been cancelled. The signal's handler does nothing; installed without SA_RESTART, it makes the
// blocked system call return EINTR.
//
// The calling side is on every write's path, so it stays cheap: two stores around the call and
// no clock reading unless the call was interrupted.
#include "ports/bounded_call.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr auto kWatchInterval = 10ms;
constexpr int kIdleScans = 200; // the watchdog sleeps after 2 s without a call
constexpr int kSlots = 64;

int InterruptSignal() {
    return SIGRTMIN + 4;
}

int64_t Ticks(SteadyClock::time_point time) {
    return time.time_since_epoch().count();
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
std::atomic<bool> gWatchdogSleeping{false};

// How a call wakes the sleeping watchdog. Never destroyed: the watchdog may still be waiting on
// it while the process exits, and destroying a condition variable that a thread waits on
// blocks the exit for ever.
struct WakeUp {
    std::mutex mutex;
    std::condition_variable condition;
    bool due = false;
};

WakeUp& Wake() {
    static WakeUp* const wake = new WakeUp;
    return *wake;
}

void Interrupt(const Slot& slot) {
    if (const pid_t tid = slot.tid.load()) {
        syscall(SYS_tgkill, getpid(), tid, InterruptSignal());
    }
}

bool AnyCallRunning() {
    for (const Slot& slot : gSlots) {
        if (slot.deadline.load() != 0) {
            return true;
        }
    }
    return false;
}

void SleepUntilWoken() {
    WakeUp& wake = Wake();
    std::unique_lock lock(wake.mutex);
    // A call that began after the watchdog's last look and did not see it asleep is seen here:
    // the caller stores its deadline before it reads this flag, the watchdog sets the flag
    // before it reads the deadlines (both sequentially consistent).
    gWatchdogSleeping.store(true);
    wake.condition.wait(lock, [&] { return wake.due || AnyCallRunning(); });
    wake.due = false;
    gWatchdogSleeping.store(false);
}

[[noreturn]] void WatchCalls() {
    uint64_t seenCalls = 0;
    for (int idleScans = 0;; ++idleScans) {
        std::this_thread::sleep_for(kWatchInterval);
        const int64_t now = Ticks(SteadyClock::now());
        for (const Slot& slot : gSlots) {
            const int64_t deadline = slot.deadline.load(std::memory_order_acquire);
            if (deadline != 0 && (now >= deadline || slot.cancelled.load())) {
                Interrupt(slot);
            }
        }
        const uint64_t calls = gCalls.load(std::memory_order_relaxed);
        if (calls != seenCalls || AnyCallRunning()) {
            seenCalls = calls;
            idleScans = 0;
        } else if (idleScans >= kIdleScans) {
            SleepUntilWoken();
            idleScans = 0;
        }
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

void NoteCall() {
    gCalls.store(gCalls.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    if (gWatchdogSleeping.load()) {
        WakeUp& wake = Wake();
        std::lock_guard lock(wake.mutex);
        wake.due = true;
        wake.condition.notify_one();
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

// Makes the call once with its deadline watched. The deadline is published before the watchdog's
// sleep is looked at (see SleepUntilWoken); the end of the call only needs to be seen soon.
int WatchedCall(Slot& slot, SteadyClock::time_point deadline, CallRef call) {
    slot.deadline.store(Ticks(deadline));
    NoteCall();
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
