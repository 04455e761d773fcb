// SPDX-License-Identifier: MIT
#pragma once

#include "tools/virtual_printer/printer_view.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Carries the printer's news to a window's thread. The printer's thread puts them here and
// returns at once; the window takes all that has come with Take() when woken. Finished
// receipts are kept in order, at most kMaxRows rows of them (a window that falls that far
// behind gets the newest, and the number of those dropped); of the paper in progress, the
// status and the notes only the latest counts.
class RollFeed : public PrinterView {
public:
    static constexpr long long kMaxRows = 200000;

    struct News {
        std::vector<QImage> finished;
        long long dropped = 0;            // finished receipts not kept
        std::optional<QImage> inProgress; // changed: the paper now (a null image: blank)
        std::optional<Status> status;
        std::optional<std::string> note;
    };

    // Called on the printer's thread when news come and none were waiting: it should post a
    // call of Take() to the window's thread, and return.
    void SetWake(std::function<void()> wake);
    News Take();

    void Finished(const QImage& receipt) override;
    void InProgress(const QImage& paper) override;
    void StatusChanged(const Status& status) override;
    void Noted(const std::string& note) override;

private:
    // Runs `change` on the waiting news, then wakes the window if they were empty.
    template <typename Change> void Put(Change change);

    std::mutex mutex_;
    News waiting_;
    long long waitingRows_ = 0;
    bool woken_ = false;
    std::function<void()> wake_;
};
