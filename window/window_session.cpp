// SPDX-License-Identifier: MIT
#include "window/window_session.h"

#include <QByteArray>
#include <QStringList>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <utility>

namespace {

// What Qt says while it connects to the display: shown afterwards if the connection succeeds,
// summed up in one line if it fails.
QStringList gHeldMessages;

std::string NoDisplayLine() {
    std::string why;
    // When all three variables are unset, the reason given is that there is no display; otherwise
    // the first held Qt message explains the failure.
    if (qgetenv("DISPLAY").isEmpty() && qgetenv("WAYLAND_DISPLAY").isEmpty() &&
        qgetenv("QT_QPA_PLATFORM").isEmpty()) {
        why = "no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    } else {
        why = "cannot open the window on the display (" +
              (gHeldMessages.isEmpty() ? std::string("Qt gave no reason")
                                       : gHeldMessages.front().toStdString()) +
              ")";
    }
    return "printer-test: " + why +
           "; the actions also run without one: printer-test ACTION --port PORT, see "
           "printer-test --help\n";
}

void HoldOrGiveUp(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // A fatal message during construction is written straight to standard error with write(), and
    // _exit(1) ends the process before Qt's own abort happens.
    if (type == QtFatalMsg) {
        const std::string line = NoDisplayLine();
        [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, line.data(), line.size());
        _exit(1);
    }
    // Non-fatal messages are kept, formatted as Qt would print them, until construction finishes.
    gHeldMessages.append(qFormatLogMessage(type, context, message));
}

} // namespace

std::unique_ptr<QApplication> OpenApplicationOrExit(int& argc, char** argv) {
    // The holding handler is active only while QApplication is constructed; the previous handler
    // is restored right after.
    const QtMessageHandler previous = qInstallMessageHandler(HoldOrGiveUp);
    auto application = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    // Once the display connection has succeeded, the held messages are printed in order and the
    // list is emptied.
    for (const QString& message : std::as_const(gHeldMessages)) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
    }
    gHeldMessages.clear();
    return application;
}
