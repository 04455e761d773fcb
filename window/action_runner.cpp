// SPDX-License-Identifier: MIT
#include "window/action_runner.h"

// Cancelling first makes a thread that waits on a driver fail at once. A given-up thread still
// inside a driver holds the destructor at Join until it returns.
ActionRunner::~ActionRunner() {
    Cancel();
    Join();
}

bool ActionRunner::Start(std::function<ActionOutcome()> action) {
    if (running_ || Stuck()) {
        return false;
    }
    // The previous thread has ended here, or Stuck() would have refused. It must be joined before
    // thread_ is assigned, since assigning over a joinable std::thread terminates the program.
    Join();
    {
        std::lock_guard lock(mutex_);
        calls_.reset();
        cancelRequested_ = false;
        cancelledAt_.reset();
        givenUp_ = false;
        threadDone_ = false;
    }
    running_ = true;
    thread_ = std::thread([this, action = std::move(action)] {
        {
            std::lock_guard lock(mutex_);
            // A Cancel() that came before this point only set cancelRequested_, so it is replayed
            // on the thread's own bounded calls.
            calls_ = BoundedCallThread::Current();
            if (cancelRequested_) {
                calls_->Cancel();
            }
        }
        const ActionOutcome outcome = action();
        bool givenUp = false;
        {
            std::lock_guard lock(mutex_);
            calls_.reset();
            threadDone_ = true;
            // This is read under the same lock that resets calls_. GiveUpIfStuck either gives up
            // before this point, or it finds calls_ empty and returns false.
            givenUp = givenUp_;
        }
        ended_.notify_all();
        if (givenUp) {
            return; // the window has shown what it ended with
        }
        // Delivered on the window's thread; dropped if the runner is gone by then.
        QMetaObject::invokeMethod(
            this,
            [this, outcome] {
                running_ = false;
                emit Finished(outcome);
            },
            Qt::QueuedConnection);
    });
    return true;
}

void ActionRunner::Cancel() {
    std::lock_guard lock(mutex_);
    cancelRequested_ = true;
    // Only the first Cancel() time is kept, so the grace counts from the first request.
    if (!cancelledAt_) {
        cancelledAt_ = SteadyClock::now();
    }
    if (calls_) {
        calls_->Cancel();
    }
}

bool ActionRunner::GiveUpIfStuck(SteadyClock::duration grace) {
    std::lock_guard lock(mutex_);
    if (!running_ || !calls_) {
        return false;
    }
    // A cancellation interrupts the driver call at once: one still inside it ignores that.
    const bool cancelIgnored =
        cancelledAt_ && calls_->CallDeadline() && SteadyClock::now() - *cancelledAt_ > grace;
    if (calls_->Overrun() <= grace && !cancelIgnored) {
        return false;
    }
    calls_->Cancel();
    givenUp_ = true;
    running_ = false;
    return true;
}

// Start() refuses while this holds, so a second thread never starts beside one still inside a
// driver.
bool ActionRunner::Stuck() const {
    std::lock_guard lock(mutex_);
    return givenUp_ && !threadDone_;
}

bool ActionRunner::WaitFor(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    // When no thread exists, the action counts as ended.
    return !thread_.joinable() || ended_.wait_for(lock, limit, [this] { return threadDone_; });
}

std::optional<SteadyClock::time_point> ActionRunner::CurrentDeadline() const {
    std::lock_guard lock(mutex_);
    return calls_ ? calls_->CallDeadline() : std::nullopt;
}

void ActionRunner::Join() {
    if (thread_.joinable()) {
        thread_.join();
    }
}
