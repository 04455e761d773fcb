// SPDX-License-Identifier: MIT
#include "window/after_first_paint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace {

// Watches its parent for the first paint event, then hands the work to the event loop (so that
// the paint is flushed to the screen first) and goes away.
class FirstPaintWatcher : public QObject {
public:
    FirstPaintWatcher(QWidget& widget, std::function<void()> work)
        : QObject(&widget), widget_(widget), work_(std::move(work)) {
        widget_.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &widget_ && event->type() == QEvent::Paint) {
            widget_.removeEventFilter(this);
            QTimer::singleShot(0, &widget_, std::move(work_));
            deleteLater();
        }
        return false;
    }

private:
    QWidget& widget_;
    std::function<void()> work_;
};

} // namespace

void AfterFirstPaint(QWidget& widget, std::function<void()> work) {
    new FirstPaintWatcher(widget, std::move(work));
}
