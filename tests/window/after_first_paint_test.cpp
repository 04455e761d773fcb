// SPDX-License-Identifier: MIT
// Work held back until the window has painted once: it waits for that paint, runs once, and
// never runs for a window that is gone before it paints.
#include "window/after_first_paint.h"

#include <QApplication>
#include <QPaintEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

class CountingWidget : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

struct Runs {
    int count = 0;
    int paintsBeforeFirst = -1;
};

std::function<void()> Record(Runs& runs, const CountingWidget& widget) {
    return [&runs, &widget] {
        if (runs.count++ == 0) {
            runs.paintsBeforeFirst = widget.paints;
        }
    };
}

TEST(AfterFirstPaint, RunsOnceAfterTheFirstPaintAndNotBefore) {
    CountingWidget widget;
    widget.resize(200, 100);
    Runs runs;
    AfterFirstPaint(widget, Record(runs, widget));
    QCoreApplication::processEvents();
    EXPECT_EQ(runs.count, 0) << "ran before the widget was shown";

    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    EXPECT_TRUE(QTest::qWaitFor([&] { return runs.count > 0; }, 5000)) << "never ran";
    EXPECT_GE(runs.paintsBeforeFirst, 1) << "ran before the first paint";

    widget.repaint();
    widget.hide();
    widget.show();
    QTest::qWait(50);
    EXPECT_EQ(runs.count, 1) << "ran again on a later paint";
}

TEST(AfterFirstPaint, NothingRunsForAWidgetGoneBeforeItPainted) {
    Runs runs;
    {
        auto widget = std::make_unique<CountingWidget>();
        AfterFirstPaint(*widget, Record(runs, *widget));
    }
    QTest::qWait(50);
    EXPECT_EQ(runs.count, 0);
}

} // namespace
