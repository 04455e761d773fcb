// SPDX-License-Identifier: MIT
#pragma once

#include "ports/detection/device_detection.h"
#include "ports/port_target.h"

#include <string>

class DeviceMap;

// How a port is reached, as the port list and the JSON result name it: "serial", "device" (the
// device channel: printer devices, FIFOs, files) or "network".
const char* PortKindName(PortTarget::Leg leg);

// The six port names with the devices they stand for, then every connected device with its
// description: one per line, fields separated by tabs (a tab, line break or other control
// character in a field written as \t, \n, \xHH, a backslash as \\), or as one JSON object.
std::string PortListText(const DeviceMap& devices, const DetectionRoots& roots);
std::string PortListJson(const DeviceMap& devices, const DetectionRoots& roots);
