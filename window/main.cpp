#include "ports/device_map.h"
#include "window/main_window.h"
#include "window/message_boxes.h"

#include <QApplication>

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
    return QApplication::exec();
}
