// SPDX-License-Identifier: MIT
#pragma once

#include "ports/device_map.h"
#include "window/main_window.h"
#include "window/message_boxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The boxes the window asked for, in order, instead of showing them.
struct RecordingBoxes : MessageBoxes {
    std::vector<std::string> notices, errors, details, answers;
    std::vector<bool> busyWhileShown;
    void ShowNotice(const std::string& text, const std::string& detail) override {
        notices.push_back(text);
        details.push_back(detail);
        busyWhileShown.push_back(QApplication::overrideCursor() != nullptr &&
                                 QApplication::overrideCursor()->shape() == Qt::WaitCursor);
    }
    void ShowError(const std::string& message, const std::string& detail) override {
        errors.push_back(message);
        details.push_back(detail);
    }
    void ShowAnswer(const std::string& text, const std::string& detail) override {
        answers.push_back(text);
        details.push_back(detail);
    }
};

// The window at the designed scale, with every port name mapped as the test says.
class WindowTest : public testing::Test {
protected:
    DeviceMap devices;
    RecordingBoxes boxes;
    std::unique_ptr<MainWindow> window = std::make_unique<MainWindow>(devices, boxes, 1.0);

    QWidget* Control(const char* name) { return window->findChild<QWidget*>(name); }
    // The whole result line of the status line without the time it is stamped with
    // ("12:04:31  "), which it must have.
    std::string StatusResult() {
        const QString line = window->statusLine->toolTip();
        static const QRegularExpression stamp("^\\d\\d:\\d\\d:\\d\\d  ");
        const QRegularExpressionMatch match = stamp.match(line);
        EXPECT_TRUE(match.hasMatch()) << line.toStdString();
        return line.mid(match.capturedLength()).toStdString();
    }
    // Waits until the window has shown how the action under way ended.
    void WaitForActionEnd(int limitMs = 20000) {
        if (window->Busy()) {
            QSignalSpy ended(window.get(), &MainWindow::ActionEnded);
            ASSERT_TRUE(ended.wait(limitMs)) << "the action did not end";
        }
    }
    // Clicks, and waits until the window has shown how an action it started ended.
    void Click(QAbstractButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        WaitForActionEnd();
    }
};
