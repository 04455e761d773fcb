// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

class QWidget;

// While it exists, drops the operator's input (clicks, keys, wheel, shortcuts) to one window
// and its controls: nothing typed or clicked meanwhile is carried out, then or later. Painting,
// the window's closing and accessibility queries go on as usual.
class InputBlocker : public QObject {
public:
    explicit InputBlocker(QWidget* window);
    ~InputBlocker() override;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    QWidget* window_;
};
