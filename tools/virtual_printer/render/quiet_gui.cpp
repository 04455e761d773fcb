// SPDX-License-Identifier: MIT
#include "tools/virtual_printer/render/quiet_gui.h"

#include <QByteArray>
#include <QString>

namespace {

// Holds Qt's handler from before ours; the null check below keeps a second call from installing
// ours again, which would leave this pointing at our own handler and make it call itself.
QtMessageHandler gQtDefault = nullptr;

void DropRuntimeDirectoryWarning(QtMsgType type, const QMessageLogContext& context,
                                 const QString& message) {
    if (type == QtWarningMsg && message.startsWith("QStandardPaths:") &&
        message.contains("XDG_RUNTIME_DIR")) {
        return;
    }
    gQtDefault(type, context, message);
}

} // namespace

void QuietenRuntimeDirectoryWarning() {
    if (gQtDefault == nullptr) {
        gQtDefault = qInstallMessageHandler(DropRuntimeDirectoryWarning);
    }
}

std::unique_ptr<QGuiApplication> MakeQuietGuiApplication(int& argc, char** argv) {
    // An explicit choice of platform is left alone; it has to be set before the QGuiApplication is
    // built, since the platform is picked then.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen"); // the previews need fonts, not a display
    }
    QuietenRuntimeDirectoryWarning();
    return std::make_unique<QGuiApplication>(argc, argv);
}
