// SPDX-License-Identifier: MIT
#include "window/input_blocker.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace {

// Only operator input counts. Paint, close and accessibility events are never matched, so they
// pass.
bool IsInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

bool IsClick(QEvent::Type type) {
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
           type == QEvent::MouseButtonDblClick;
}

} // namespace

InputBlocker::InputBlocker(QWidget* window, QWidget* exempt, std::function<void()> onEscape)
    : window_(window), exempt_(exempt), onEscape_(std::move(onEscape)) {
    // The filter is set on the application, so it sees each event before the window's controls do.
    qApp->installEventFilter(this);
}

InputBlocker::~InputBlocker() {
    qApp->removeEventFilter(this);
}

bool InputBlocker::eventFilter(QObject* receiver, QEvent* event) {
    // Events to objects that are not widgets pass.
    if (!IsInput(event->type()) || !receiver->isWidgetType()) {
        return false;
    }
    auto* widget = static_cast<QWidget*>(receiver);
    // Input to widgets outside the blocked window, such as other windows, passes.
    if (widget != window_ && !window_->isAncestorOf(widget)) {
        return false;
    }
    // Only clicks on the exempt control pass, so keys sent to it are still dropped.
    if (widget == exempt_ && IsClick(event->type())) {
        return false;
    }
    // Escape runs onEscape_ on its press, and the press itself is still swallowed below.
    if (event->type() == QEvent::KeyPress && onEscape_ &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        onEscape_();
    }
    // Returning true drops the event for good, so it is never delivered later.
    return true;
}
