// SPDX-License-Identifier: MIT
// The watchdog of the bounded calls: one thread that, while calls are running, looks at them
// every few milliseconds and signals the thread of each call that has passed its deadline or
// been cancelled. The signal's handler does nothing; installed without SA_RESTART, it makes the
// blocked system call return EINTR.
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
constexpr auto kIdleAfter = 2s; // the watchdog sleeps after this long without calls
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

class Watchdog {
public:
    static Watchdog& Instance() {
        static Watchdog* instance = new Watchdog; // never destroyed: its thread runs to the end
        return *instance;
    }

    std::array<Slot, kSlots> slots;

    void NoteActivity() {
        lastActivity_.store(Ticks(SteadyClock::now()), std::memory_order_relaxed);
        if (sleeping_.load(std::memory_order_acquire)) {
            std::lock_guard lock(mutex_);
            wake_ = true;
            wakeUp_.notify_one();
        }
    }

    static void Interrupt(const Slot& slot) {
        if (const pid_t tid = slot.tid.load()) {
            syscall(SYS_tgkill, getpid(), tid, InterruptSignal());
        }
    }

private:
    Watchdog() {
        struct sigaction action {};
        action.sa_handler = [](int) {};
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // no SA_RESTART: the interrupted call returns EINTR
        sigaction(InterruptSignal(), &action, nullptr);
        std::thread([this] { Run(); }).detach();
    }

    void Run() {
        for (;;) {
            WaitWhileIdle();
            std::this_thread::sleep_for(kWatchInterval);
            const int64_t now = Ticks(SteadyClock::now());
            for (const Slot& slot : slots) {
                const int64_t deadline = slot.deadline.load();
                if (deadline != 0 && (now >= deadline || slot.cancelled.load())) {
                    Interrupt(slot);
                }
            }
        }
    }

    void WaitWhileIdle() {
        const int64_t idleSince = lastActivity_.load(std::memory_order_relaxed);
        bool anyCall = false;
        for (const Slot& slot : slots) {
            anyCall = anyCall || slot.deadline.load() != 0;
        }
        if (anyCall || SteadyClock::now().time_since_epoch().count() - idleSince <
                           std::chrono::duration_cast<SteadyClock::duration>(kIdleAfter).count()) {
            return;
        }
        std::unique_lock lock(mutex_);
        sleeping_.store(true, std::memory_order_release);
        wakeUp_.wait(lock, [this] { return wake_; });
        wake_ = false;
        sleeping_.store(false, std::memory_order_release);
    }

    std::atomic<int64_t> lastActivity_{0};
    std::atomic<bool> sleeping_{false};
    std::mutex mutex_;
    std::condition_variable wakeUp_;
    bool wake_ = false;
};

// The calling thread's slot, taken on its first bounded call and given back when it ends.
class SlotOwner {
public:
    SlotOwner() {
        Watchdog& watchdog = Watchdog::Instance();
        for (int i = 0; i < kSlots; ++i) {
            bool expected = false;
            if (watchdog.slots[i].used.compare_exchange_strong(expected, true)) {
                index_ = i;
                watchdog.slots[i].cancelled = false;
                watchdog.slots[i].tid = static_cast<pid_t>(syscall(SYS_gettid));
                return;
            }
        }
    }
    ~SlotOwner() {
        if (index_ >= 0) {
            Slot& slot = Watchdog::Instance().slots[index_];
            slot.tid = 0;
            slot.deadline = 0;
            slot.used = false;
        }
    }
    int Index() const { return index_; }

private:
    int index_ = -1; // -1: all slots taken; calls run unwatched
};

int ThisThreadSlot() {
    thread_local SlotOwner owner;
    return owner.Index();
}

// Makes the call once with its deadline watched.
int WatchedCall(Slot& slot, SteadyClock::time_point deadline, CallRef call) {
    slot.deadline.store(Ticks(deadline));
    Watchdog::Instance().NoteActivity();
    const int result = call();
    const int error = errno;
    slot.deadline.store(0);
    errno = error;
    return result;
}

// The call again after each interruption, until it ends, its deadline passes or the thread is
// cancelled.
int CallUntil(Slot& slot, SteadyClock::time_point deadline, CallRef call) {
    for (;;) {
        if (slot.cancelled.load(std::memory_order_relaxed)) {
            errno = ECANCELED;
            return -1;
        }
        if (SteadyClock::now() >= deadline) {
            errno = ETIMEDOUT;
            return -1;
        }
        const int result = WatchedCall(slot, deadline, call);
        if (result != -1 || errno != EINTR) {
            return result;
        }
    }
}

Slot* ThisThreadSlotOrNull() {
    const int index = ThisThreadSlot();
    return index < 0 ? nullptr : &Watchdog::Instance().slots[index];
}

} // namespace

int BoundedCall(SteadyClock::time_point deadline, CallRef call) {
    Slot* slot = ThisThreadSlotOrNull();
    return slot == nullptr ? call() : CallUntil(*slot, deadline, call);
}

// Made even when the thread is cancelled or the deadline has passed: a close must release its
// descriptor; the watchdog then interrupts whatever the driver waits for.
int BoundedCallOnce(SteadyClock::time_point deadline, CallRef call) {
    Slot* slot = ThisThreadSlotOrNull();
    return slot == nullptr ? call() : WatchedCall(*slot, deadline, call);
}

BoundedCallThread BoundedCallThread::Current() {
    return BoundedCallThread(ThisThreadSlot());
}

void BoundedCallThread::Cancel() const {
    if (slot_ >= 0) {
        Slot& slot = Watchdog::Instance().slots[slot_];
        slot.cancelled = true;
        if (slot.deadline.load() != 0) {
            Watchdog::Interrupt(slot);
        }
    }
}

void BoundedCallThread::ClearCancel() const {
    if (slot_ >= 0) {
        Watchdog::Instance().slots[slot_].cancelled = false;
    }
}

bool BoundedCallThread::Cancelled() const {
    return slot_ >= 0 && Watchdog::Instance().slots[slot_].cancelled.load();
}

SteadyClock::duration BoundedCallThread::Overrun() const {
    if (slot_ < 0) {
        return SteadyClock::duration::zero();
    }
    const int64_t deadline = Watchdog::Instance().slots[slot_].deadline.load();
    const int64_t late = Ticks(SteadyClock::now()) - deadline;
    return deadline == 0 || late <= 0 ? SteadyClock::duration::zero() : SteadyClock::duration(late);
}

std::optional<SteadyClock::time_point> BoundedCallThread::CallDeadline() const {
    const int64_t deadline = slot_ < 0 ? 0 : Watchdog::Instance().slots[slot_].deadline.load();
    if (deadline == 0) {
        return std::nullopt;
    }
    return SteadyClock::time_point(SteadyClock::duration(deadline));
}
