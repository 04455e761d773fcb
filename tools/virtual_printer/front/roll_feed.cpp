// SPDX-License-Identifier: MIT
#include "tools/virtual_printer/front/roll_feed.h"

#include <utility>

void RollFeed::SetWake(std::function<void()> wake) {
    const std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
}

// Resetting woken_ lets the next Put wake the window again. waitingRows_ restarts at 0 because the
// waiting receipts leave with this News.
RollFeed::News RollFeed::Take() {
    const std::lock_guard lock(mutex_);
    woken_ = false;
    waitingRows_ = 0;
    return std::exchange(waiting_, News());
}

// The wake callback is copied under the lock and called after it is released, so a callback that
// reaches Take or the feed's lock cannot deadlock. Only the first Put after a Take wakes.
template <typename Change> void RollFeed::Put(Change change) {
    std::function<void()> wake;
    {
        const std::lock_guard lock(mutex_);
        change(waiting_);
        if (!woken_ && wake_) {
            woken_ = true;
            wake = wake_;
        }
    }
    if (wake) {
        wake();
    }
}

void RollFeed::Finished(const QImage& receipt) {
    Put([&](News& news) {
        news.finished.push_back(receipt);
        // A finished receipt replaces the in-progress paper with an empty image.
        news.inProgress = QImage();
        waitingRows_ += receipt.height();
        // The oldest go first, but the newest always stays.
        size_t drop = 0;
        // For example, if kMaxRows were 1000 and receipts of 600, 500 and 400 rows waited, the
        // first is dropped, leaving 900 rows.
        while (waitingRows_ > kMaxRows && drop + 1 < news.finished.size()) {
            waitingRows_ -= news.finished[drop++].height();
        }
        news.finished.erase(news.finished.begin(), news.finished.begin() + drop);
        // Counts accumulate across Puts until the window takes them.
        news.dropped += static_cast<long long>(drop);
    });
}

void RollFeed::InProgress(const QImage& paper) {
    Put([&](News& news) { news.inProgress = paper; });
}

void RollFeed::StatusChanged(const Status& status) {
    Put([&](News& news) { news.status = status; });
}

void RollFeed::Noted(const std::string& note) {
    Put([&](News& news) { news.note = note; });
}
