// The window program. printer-test started without arguments becomes this process.
#include "ports/device_map.h"
#include "window/main_window.h"
#include "window/message_boxes.h"

#include <QApplication>
#include <QIcon>

#include <unistd.h>

namespace {

// The desktop entry's name: the window and its menu entry are one application on X11 and
// Wayland, and the icon is the one the entry shows.
constexpr const char* kDesktopId = "net.printertest.PrinterTest";

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("printer-test");
    QGuiApplication::setDesktopFileName(kDesktopId);
    QApplication::setWindowIcon(QIcon::fromTheme(kDesktopId, QIcon(":/icons/printer-test.svg")));
    // The mapping of port names to devices is read once, here.
    const DeviceMap devices = DeviceMap::FromEnvironment();
    ModalMessageBoxes boxes;
    MainWindow window(devices, boxes);
    boxes.SetParent(&window);
    window.CenterOnScreen();
    window.show();
    const int status = QApplication::exec();
    // Closing the window cancelled any action under way; one still inside a driver that no
    // signal reaches cannot be waited for, and the process ends without it.
    if (!window.WaitForAction(std::chrono::seconds(5))) {
        _exit(status);
    }
    return status;
}
