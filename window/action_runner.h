// SPDX-License-Identifier: MIT
#pragma once

#include "ports/bounded_call.h"

#include <QObject>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// How an action ended, as the window shows it.
struct ActionOutcome {
    std::optional<std::string> notice;    // the action asked for the notice box
    std::optional<std::string> error;     // the message of the failure that ended it
    std::string detail;                   // beneath the notice or the error: where, why, what next
    std::string resultLine;               // for the status line, kept until the next action
    std::optional<std::string> report;    // what the printer answered, for the answer box
    std::string reportDetail;             // beneath it: the answer item by item
    std::optional<std::string> foundBaud; // a speed search's answer, for the baud box
};

// Runs one action at a time on a thread of its own, so that the window keeps painting and
// answering while a driver waits. Finished() is emitted on the window's thread once the action
// has ended. Cancel() makes the action's waits on drivers end at once (they fail); the thread
// is joined when the next action starts or the runner is destroyed (which waits for a given-up
// thread to come back from its driver).
class ActionRunner : public QObject {
    Q_OBJECT

public:
    ActionRunner() = default;
    ~ActionRunner() override;

    // Starts `action` unless one is running or a given-up one has not yet ended; returns false
    // then.
    bool Start(std::function<ActionOutcome()> action);
    bool Running() const { return running_; }
    void Cancel();
    // Gives the running action up when its thread has stayed inside one driver call for more
    // than `grace` past the call's deadline, or past Cancel(): a wait that no signal ends. The
    // action is cancelled and no longer running; its thread is left to come back from the
    // driver by itself, and what it ends with is never shown. Returns true when it gave up.
    bool GiveUpIfStuck(SteadyClock::duration grace);
    // A given-up action's thread is still inside the driver.
    bool Stuck() const;
    // Waits for a running action to end, at most `limit`; false if it is still running (a
    // driver stuck where no signal reaches it).
    bool WaitFor(std::chrono::milliseconds limit);
    // The deadline of the driver call the action is inside, if any.
    std::optional<SteadyClock::time_point> CurrentDeadline() const;

signals:
    void Finished(const ActionOutcome& outcome);

private:
    void Join();

    std::thread thread_;
    bool running_ = false;
    mutable std::mutex mutex_;
    std::optional<BoundedCallThread> calls_; // the action thread's bounded calls
    bool cancelRequested_ = false;
    std::optional<SteadyClock::time_point> cancelledAt_; // when Cancel() was first called
    bool givenUp_ = false;
    std::condition_variable ended_;
    bool threadDone_ = false;
};
