// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class PaperLevel : uint8_t { Ok, Low, Out };

// What the printer's mechanism and sensors say: what the status answers are made of.
struct Physical {
    PaperLevel paper = PaperLevel::Ok;
    bool coverOpen = false;
    bool drawerOpen = false;   // an open drawer reads as pin 3 high
    bool cutterJammed = false; // the blade is stuck: the next cut fails
    bool cutterError = false;  // a cut failed: waits for DLE ENQ 1/2 or `recover`

    // Offline: it takes no print data. Real-time queries are still answered.
    bool Offline() const { return coverOpen || paper == PaperLevel::Out || cutterError; }
    bool operator==(const Physical&) const = default;
};

// Who the printer says it is (GS I).
struct Identity {
    std::string maker = "printer-test";
    std::string model = "virtual-printer";
    std::string firmware; // the program's version unless told otherwise
    std::string serial = "none";
    std::string fonts = "none"; // multi-language fonts
    uint8_t modelId = 0x20;
    uint8_t typeId = 0x02; // bit 1: an autocutter
    uint8_t versionId = 0x01;
};

// Everything the printer remembers between commands that ESC @ sets back. Sizes in dots.
struct Modes {
    // Text style
    int font = 0; // 0 font A (12x24), 1 font B (9x17)
    bool emphasis = false;
    bool doubleStrike = false;
    int underline = 0; // dots: 0, 1 or 2
    bool reverse = false;
    bool upsideDown = false;
    bool rotated = false; // 90 degrees clockwise
    int widthTimes = 1;   // 1-8
    int heightTimes = 1;  // 1-8
    int rightSpacing = 0;
    int colour = 0; // 0 black, 1 second colour
    // Layout
    int justify = 0;      // 0 left, 1 centred, 2 right
    int lineSpacing = 30; // ESC 3; ESC 2 sets it back to this
    int leftMargin = 0;
    int printWidth = 0;            // GS W; set to the paper's print width
    std::vector<uint8_t> tabStops; // columns; every 8 after ESC @
    int motionX = 0, motionY = 0;  // GS P: 1/x and 1/y inch; 0 for the default
    bool unidirectional = false;
    // Characters
    int codePage = 0;      // ESC t, numbered as printers number them (see code_pages.h)
    int international = 0; // ESC R
    bool userCharacters = false;
    // Barcodes
    int barcodeHeight = 162;
    int barcodeWidth = 3;
    int barcodeText = 0; // 0 none, 1 above, 2 below, 3 both
    int barcodeFont = 0;
    // Page mode
    bool pageMode = false;
    int pageDirection = 0;
    int pageX = 0, pageY = 0, pageWidth = 0, pageHeight = 0;

    bool operator==(const Modes&) const = default;
};

// The state in words: "online, paper present, cover closed, drawer closed, cutter ok".
std::string DescribePhysical(const Physical& physical);
// Only what is not as it should be: "online", "offline, paper out, drawer open".
std::string DescribeAbnormal(const Physical& physical);
