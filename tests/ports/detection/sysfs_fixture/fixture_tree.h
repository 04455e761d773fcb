// SPDX-License-Identifier: MIT
#pragma once

#include "ports/detection/device_detection.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// A sysfs and /dev tree in a fresh temporary directory, laid out as the kernel and udev lay
// out the real ones: class entries are relative symbolic links into devices/, each device's
// `device` link points at its parent, and /dev/serial/by-id links point at ../../ttyUSBn.
// Device nodes are regular files with the node's mode and group, since creating character
// devices needs a privilege a test cannot count on. The destructor removes the tree.
class FixtureTree {
public:
    // The attributes of one USB device; an empty string leaves that attribute out.
    struct UsbStrings {
        std::string manufacturer;
        std::string product;
        std::string vendorId = "0403";
        std::string productId = "6001";
    };

    FixtureTree() {
        std::string pattern = std::filesystem::temp_directory_path() / "pt-detect-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        root_ = pattern;
        std::filesystem::create_directories(root_ / "sys/class/tty");
        std::filesystem::create_directories(root_ / "dev");
    }
    ~FixtureTree() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    FixtureTree(const FixtureTree&) = delete;
    FixtureTree& operator=(const FixtureTree&) = delete;

    std::filesystem::path Root() const { return root_; }
    DetectionRoots Roots() const { return {root_ / "sys", root_ / "dev"}; }

    // Writes `text` to the file at `relative` below the root, creating its directories.
    void WriteFile(const std::string& relative, std::string_view text) const {
        const std::filesystem::path path = root_ / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(text.data(), std::streamsize(text.size()));
    }
    // A symbolic link at `relative` below the root holding `target` as written.
    void Link(const std::string& relative, const std::string& target) const {
        const std::filesystem::path path = root_ / relative;
        std::filesystem::create_directories(path.parent_path());
        std::filesystem::create_symlink(target, path);
    }
    // The stand-in for /dev/`name`, with owner `uid`, group `gid` and permission bits `mode`.
    // False where this user may not give the file that owner or group.
    bool Node(const std::string& name, mode_t mode, uid_t uid = 0, gid_t gid = 0) const {
        WriteFile("dev/" + name, "");
        const std::string path = root_ / "dev" / name;
        return ::chown(path.c_str(), uid, gid) == 0 && ::chmod(path.c_str(), mode) == 0;
    }

    // The USB device in port 1-`port`; returns its directory below the root.
    std::string UsbDevice(int port, const UsbStrings& strings) const {
        const std::string directory =
            "sys/devices/pci0000:00/0000:00:14.0/usb1/1-" + std::to_string(port);
        WriteAttribute(directory + "/idVendor", strings.vendorId);
        WriteAttribute(directory + "/idProduct", strings.productId);
        WriteAttribute(directory + "/manufacturer", strings.manufacturer);
        WriteAttribute(directory + "/product", strings.product);
        return directory;
    }
    // usblp's lp`number` on interface 0 of the device in port 1-`port`.
    void UsbPrinter(int number, int port, const UsbStrings& strings,
                    const std::optional<std::string>& ieee1284Id) const {
        const std::string interface = Interface(port, strings);
        const std::string name = "lp" + std::to_string(number);
        if (ieee1284Id) {
            WriteFile(interface + "/ieee1284_id", *ieee1284Id);
        }
        WriteFile(interface + "/usbmisc/" + name + "/dev", "180:" + std::to_string(number) + "\n");
        Link(interface + "/usbmisc/" + name + "/device", "../../../" + Leaf(interface));
        Link("sys/class/usbmisc/" + name, "../../" + Below(interface) + "/usbmisc/" + name);
    }
    // A usb-serial ttyUSB`number`: interface, then the usb-serial port, then its tty.
    void UsbSerial(int number, int port, const UsbStrings& strings) const {
        const std::string name = "ttyUSB" + std::to_string(number);
        const std::string serialPort = Interface(port, strings) + "/" + name;
        WriteFile(serialPort + "/port_number", "0\n");
        TtyUnder(serialPort, name);
    }
    // A CDC-ACM ttyACM`number`, whose tty hangs straight off the interface.
    void Acm(int number, int port, const UsbStrings& strings) const {
        TtyUnder(Interface(port, strings), "ttyACM" + std::to_string(number));
    }
    // A serial8250 ttyS`number`; an empty `type` leaves the attribute out.
    void BuiltIn(int number, const std::string& type, const std::string& port = "0x3F8",
                 const std::string& iomemBase = "0x0") const {
        const std::string name = "ttyS" + std::to_string(number);
        const std::string directory = TtyUnder("sys/devices/platform/serial8250", name);
        WriteAttribute(directory + "/type", type);
        WriteFile(directory + "/port", port + "\n");
        WriteFile(directory + "/iomem_base", iomemBase + "\n");
    }
    // A bound RFCOMM link rfcomm`number`.
    void Rfcomm(int number, const std::string& address, const std::string& channel) const {
        const std::string name = "rfcomm" + std::to_string(number);
        const std::string directory = "sys/devices/virtual/tty/" + name;
        WriteFile(directory + "/address", address + "\n");
        WriteFile(directory + "/channel", channel + "\n");
        Link("sys/class/tty/" + name, "../../" + Below(directory));
    }
    // udev's /dev/serial/by-id/`link` pointing at /dev/`tty`.
    void ById(const std::string& link, const std::string& tty) const {
        Link("dev/serial/by-id/" + link, "../../" + tty);
    }

private:
    void WriteAttribute(const std::string& relative, const std::string& value) const {
        if (!value.empty()) {
            WriteFile(relative, value + "\n");
        }
    }
    std::string Interface(int port, const UsbStrings& strings) const {
        const std::string device = UsbDevice(port, strings);
        const std::string interface = device + "/" + Leaf(device) + ":1.0";
        WriteFile(interface + "/bInterfaceNumber", "00\n");
        return interface;
    }
    // The tty class device `name` under `parent`; returns its directory.
    std::string TtyUnder(const std::string& parent, const std::string& name) const {
        const std::string directory = parent + "/tty/" + name;
        WriteFile(directory + "/dev", "188:0\n");
        Link(directory + "/device", "../../../" + Leaf(parent));
        Link("sys/class/tty/" + name, "../../" + Below(directory));
        return directory;
    }
    static std::string Leaf(const std::string& path) { return path.substr(path.rfind('/') + 1); }
    // "sys/devices/x" → "devices/x"
    static std::string Below(const std::string& path) { return path.substr(4); }

    std::filesystem::path root_;
};
