// SPDX-License-Identifier: MIT
// How quickly the window answers while a send waits on a printer that holds XOFF: events are
// posted to the window every 20 ms during the held send, and the delay from posting to
// handling is measured. Prints the median and the 95th percentile, and the longest.
//   window_latency [SENDS]
#include "ports/device_map.h"
#include "tests/support/pty_printer.h"
#include "window/main_window.h"
#include "window/message_boxes.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct SilentBoxes : MessageBoxes {
    void ShowNotice(const std::string&, const std::string&) override {}
    void ShowError(const std::string&, const std::string&) override {}
    void ShowAnswer(const std::string&, const std::string&) override {}
};

// Posts events to `window` while its send runs and returns each one's delay in milliseconds.
std::vector<double> DelaysDuringOneHeldSend(MainWindow& window, PtyPrinter& printer) {
    window.serialPort.SetPort("COM1");
    window.serialPort.SetBaudRate(BaudRate::b19200);
    window.serialPort.Open();
    printer.Send("\x13");
    QTest::mouseClick(window.cutButton, Qt::LeftButton);
    std::vector<double> delays;
    auto nextPost = Clock::now();
    while (window.Busy()) {
        if (Clock::now() >= nextPost) {
            const auto posted = Clock::now();
            QMetaObject::invokeMethod(
                &window,
                [&delays, posted] {
                    delays.push_back(
                        std::chrono::duration<double, std::milli>(Clock::now() - posted).count());
                },
                Qt::QueuedConnection);
            nextPost = posted + std::chrono::milliseconds(20);
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    printer.Send("\x11");
    return delays;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int sends = argc > 1 ? std::atoi(argv[1]) : 3;
    PtyPrinter printer;
    DeviceMap devices;
    devices.Set("COM1", printer.SlavePath());
    SilentBoxes boxes;
    MainWindow window(devices, boxes, 1.0);
    window.portBox->setEditText("COM1");
    std::vector<double> delays;
    for (int i = 0; i < sends; ++i) {
        const std::vector<double> some = DelaysDuringOneHeldSend(window, printer);
        delays.insert(delays.end(), some.begin(), some.end());
    }
    std::sort(delays.begin(), delays.end());
    if (delays.empty()) {
        std::printf("no event was handled during the sends\n");
        return 1;
    }
    std::printf("events %zu during %d held sends: median %.3f ms, p95 %.3f ms, max %.3f ms\n",
                delays.size(), sends, delays[delays.size() / 2], delays[delays.size() * 95 / 100],
                delays.back());
    return 0;
}
