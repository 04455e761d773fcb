// SPDX-License-Identifier: MIT
#include "tools/virtual_printer/front/window_session.h"

#include "tools/virtual_printer/front/printer_window.h"
#include "tools/virtual_printer/front/run_printer.h"
#include "tools/virtual_printer/render/quiet_gui.h"
#include "tools/virtual_printer/stop_signal.h"

#include <QMetaObject>

#include <atomic>
#include <thread>

std::unique_ptr<QApplication> MakeWindowApplication(int& argc, char** argv, std::string* error) {
    // A non-empty DISPLAY or WAYLAND_DISPLAY counts as a display, and so does QT_QPA_PLATFORM as
    // soon as it is set, even to an empty value.
    const bool display = !qEnvironmentVariableIsEmpty("DISPLAY") ||
                         !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
                         qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    if (!display) {
        *error = "--window needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is set";
        return nullptr;
    }
    // This runs before the QApplication is made.
    QuietenRuntimeDirectoryWarning();
    auto application = std::make_unique<QApplication>(argc, argv);
    QApplication::setApplicationName("virtual-printer");
    return application;
}

int RunWithWindow(const Options& options, Printer& printer) {
    ControlQueue controls;
    RollFeed feed;
    const QString where = QString::fromStdString(
        options.listen.empty() ? "--link " + options.link : "--listen " + options.listen);
    PrinterWindow window(controls, feed, where);
    // Posted calls to a window that is gone are dropped by Qt; the printer's thread ends
    // before the window does anyway.
    feed.SetWake([&window] {
        // The call is queued, so the printer's thread returns at once and TakeNews runs later on
        // the window's thread.
        QMetaObject::invokeMethod(
            &window, [&window] { window.TakeNews(); }, Qt::QueuedConnection);
    });
    printer.AttachView(&feed);
    // It is written on the worker thread and read here once the worker has been joined.
    std::atomic<int> status{0};
    std::thread worker([&] {
        status = RunPrinter(options, printer, &controls);
        // A queued quit waits in the queue even if it is posted before exec starts, so a printer
        // that ends early still ends the event loop.
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    window.show();
    QApplication::exec();
    RequestStop(); // the window was closed: the printer stops as on a signal
    // The join comes before the view is detached and the wake cleared, so the printer's thread no
    // longer calls into the feed or the window, which both go when this function returns.
    worker.join();
    printer.AttachView(nullptr);
    feed.SetWake(nullptr);
    return status;
}
