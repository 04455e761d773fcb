// SPDX-License-Identifier: MIT
#pragma once

#include "ports/detection/device_detection.h"

#include <QComboBox>

#include <functional>
#include <vector>

// The port box: the six port names, then the printers and serial ports connected now, each
// with its description beside it. The connected ones are read again each time the list opens,
// so a device plugged in meanwhile shows; choosing one puts its path into the box.
class PortBox : public QComboBox {
public:
    using Detector = std::function<std::vector<DetectedDevice>()>;

    explicit PortBox(QWidget* parent);
    // Where the connected devices come from; by default this machine's sysfs and /dev.
    void SetDetector(Detector detector) { detector_ = std::move(detector); }
    // Replaces the connected devices in the list, keeping the text in the box as it is.
    void RefreshDevices();
    void showPopup() override;

    static constexpr int kDescriptionRole = Qt::UserRole + 1;

private:
    Detector detector_;
};
