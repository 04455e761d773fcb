// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

#include <functional>

class QWidget;

// While it exists, drops the operator's input (clicks, keys, wheel, shortcuts) to one window
// and its controls: nothing typed or clicked meanwhile is carried out, then or later. Painting,
// the window's closing and accessibility queries go on as usual. Two things still pass: clicks
// on `exempt` (the button that cancels what the window waits for), and Escape, which calls
// `onEscape` instead of reaching any control.
class InputBlocker : public QObject {
public:
    explicit InputBlocker(QWidget* window, QWidget* exempt = nullptr,
                          std::function<void()> onEscape = {});
    ~InputBlocker() override;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    QWidget* window_;
    QWidget* exempt_;
    std::function<void()> onEscape_;
};
