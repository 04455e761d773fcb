// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

class QWidget;

// Runs `work` once, in the event loop after `widget` has painted for the first time: for work
// that the first sight of the window need not wait for (loading its icon reads the icon theme
// and image plugins). Nothing runs if the widget is destroyed before it paints.
void AfterFirstPaint(QWidget& widget, std::function<void()> work);
