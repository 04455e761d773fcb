#include "ports/device_map.h"
#include "window/main_window.h"
#include "window/message_boxes.h"

#include <QApplication>

#include <unistd.h>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("printer-test");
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
