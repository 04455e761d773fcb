// SPDX-License-Identifier: MIT
#pragma once

#include "ports/node_access.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Finds the printers and serial ports connected to this machine, for the port box. Detection
// reads small sysfs text files and stat()s device nodes; it never opens a printer or a tty.

enum class DetectedKind { UsbPrinter, UsbSerial, UsbModem /* CDC-ACM */, BuiltInSerial, Bluetooth };

struct DetectedDevice {
    // What goes into the port box, always in the form it has under the real /dev:
    // /dev/usb/lp0, /dev/serial/by-id/usb-FTDI_..., /dev/ttyS0.
    std::string path;
    // One line for people, sanitized: valid UTF-8, no control characters, bounded length.
    std::string description;
    DetectedKind kind;
    // This user may open it the way the program does: printers for writing, serial ports and
    // Bluetooth links for reading and writing. Judged from the node's owner, group and mode
    // (access control lists are not read).
    bool accessible;
    // The node's group when joining it would give access ("lp", "dialout"), else empty.
    std::string groupHint;
    // The kernel's name of the device: lp0, ttyUSB0, ttyACM0, ttyS0, rfcomm0.
    std::string kernelName;
};

// Where to look. A test points both at a fixture tree; the paths returned stay in /dev form,
// while stat() is done below `dev` (a fixture's `dev`/usb/lp0 is returned as /dev/usb/lp0).
struct DetectionRoots {
    std::string sys = "/sys";
    std::string dev = "/dev";
};

// Lists the connected devices in a stable order: by kind (in the order of DetectedKind), then
// by kernel name in natural number order (lp2 before lp10). A device is listed when sysfs has
// it and its node exists below `roots.dev`; a missing or unreadable root gives an empty list.
// A built-in serial port is left out when sysfs shows no UART behind it (type 0, or neither
// an I/O port nor a memory address); where sysfs cannot tell (its attributes missing or not
// readable by this user), the port is listed and its description says so. Bluetooth links
// are those bound (rfcomm bind/connect), which sysfs lists.
std::vector<DetectedDevice> DetectDevices(const DetectionRoots& roots = {},
                                          const Credentials& who = Credentials::OfProcess());
