// SPDX-License-Identifier: MIT
// The window program. printer-test started without arguments becomes this process.
#include "ports/device_map.h"
#include "ports/mapping_check.h"
#include "window/after_first_paint.h"
#include "window/font_warmup.h"
#include "window/main_window.h"
#include "window/message_boxes.h"
#include "window/window_session.h"

#include <QApplication>
#include <QIcon>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The desktop entry's name: the window and its menu entry are one application on X11 and
// Wayland, and the icon is the one the entry shows.
constexpr const char* kDesktopId = "net.printertest.PrinterTest";

int gSignalPipe[2] = {-1, -1};

// A termination request (logout, kill, Ctrl+C in the terminal that started it) closes the
// window as its close button would: a send under way is cancelled and its port released, and
// the program ends with status 0.
void CloseOnTerminationSignals(QWidget& window) {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSignalPipe) != 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(gSignalPipe[1], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        char signal;
        [[maybe_unused]] const ssize_t n = read(gSignalPipe[1], &signal, 1);
        window.close();
    });
    struct sigaction action {};
    action.sa_handler = [](int) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = write(gSignalPipe[0], &byte, 1);
    };
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        sigaction(signal, &action, nullptr);
    }
}

// A port mapping that cannot be used: the error box says which and why, and the program ends
// before its window opens, so that no send can go where the mapping would lead.
int RefuseToStart(const std::vector<RefusedMapping>& refused) {
    const MappingRefusal refusal = DescribeRefusedMappings(refused);
    std::fprintf(stderr, "printer-test: %s\n%s\n", ErrorBoxText(refusal.message).c_str(),
                 refusal.detail.c_str());
    ModalMessageBoxes().ShowError(refusal.message, refusal.detail);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    // Read while the application connects to the display.
    const std::jthread fontConfiguration = WarmUpFontConfiguration();
    ProvideRuntimeDirectory();
    const std::unique_ptr<QApplication> application = OpenApplicationOrExit(argc, argv);
    QApplication::setApplicationName("printer-test");
    QGuiApplication::setDesktopFileName(kDesktopId);
    // The mapping of port names to devices is read once, here.
    if (const std::vector<RefusedMapping> refused = RefusedMappingsInEnvironment();
        !refused.empty()) {
        return RefuseToStart(refused);
    }
    const DeviceMap devices = DeviceMap::FromEnvironment();
    ModalMessageBoxes boxes;
    MainWindow window(devices, boxes);
    boxes.SetParent(&window);
    window.CenterOnScreen();
    CloseOnTerminationSignals(window);
    // Looking the icon up reads the icon theme and loads image plugins: not before the window
    // is on the screen.
    AfterFirstPaint(window, [] {
        QApplication::setWindowIcon(
            QIcon::fromTheme(kDesktopId, QIcon(":/icons/printer-test.svg")));
    });
    window.show();
    const int status = QApplication::exec();
    // Closing the window cancelled any action under way; one still inside a driver that no
    // signal reaches cannot be waited for, and the process ends without it.
    if (!window.WaitForAction(std::chrono::seconds(5))) {
        _exit(status);
    }
    return status;
}
