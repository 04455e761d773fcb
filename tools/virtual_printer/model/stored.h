// SPDX-License-Identifier: MIT
#pragma once

#include "tools/virtual_printer/escpos/command.h"
#include "tools/virtual_printer/model/dot_image.h"

#include <map>
#include <string>

// The pictures a printer holds for later: the graphics buffer (GS ( L / GS 8 L functions 112
// and 113, printed by function 50), the downloaded bit image (GS *, printed by GS /),
// download graphics (functions 83/84, printed by 85) and NV graphics (functions 67/68,
// printed by 69). NV graphics stay for the whole run, ESC @ included; the others go with ESC @
// or, for the graphics buffer, once printed. Memory is bounded: the NV and download stores
// take at most kStoreCapacity bytes each and refuse a picture that does not fit.
struct StoredGraphics {
    static constexpr size_t kStoreCapacity = size_t{4} << 20;

    struct Scaled {
        DotImage image;
        int scaleX = 1, scaleY = 1;
    };
    Scaled buffer;        // waiting for function 50; a second colour's plane inked onto it
    int bufferColour = 0; // the colour (c) of the plane last stored
    Scaled printed;       // what the last function 50 printed
    DotImage downloadImage;
    std::map<std::string, DotImage> nv;       // by key, two characters
    std::map<std::string, DotImage> download; // by key

    void Apply(const Event& event);
    // What ESC @ clears.
    void Initialise();

private:
    void StoreInBuffer(const Event& event);
};

// The 2D symbols' settings and stored data (GS ( k, GS Z), as the next print uses them.
struct SymbolSettings {
    // QR code
    int qrModel = 2;  // 1, 2, or 3 for Micro QR
    int qrModule = 3; // dots a module
    int qrLevel = 0;  // 0 L, 1 M, 2 Q, 3 H
    std::string qrData;
    // PDF417
    int pdfColumns = 0;   // data columns, 0 for as many as fit
    int pdfRows = 0;      // 0 for as many as needed
    int pdfModule = 3;    // dots a module
    int pdfRowHeight = 3; // module heights a row
    bool pdfRatio = true; // error correction by ratio (pdfLevel tenths) or by level
    int pdfLevel = 1;
    bool pdfTruncated = false;
    std::string pdfData;
    // GS Z: the symbol ESC Z prints: 0 PDF417, 1 DataMatrix, 2 QR code
    int code2dType = 2;

    void Apply(const Event& event);
};

// What printing the stored symbol prints, for the print command's trace line:
// " (model 2, level M, module 6, 27 bytes)" for GS ( k QR print, " (columns auto, module 3,
// 40 bytes)" for PDF417; empty for any other command.
std::string SymbolNote(const Event& event, const SymbolSettings& symbols);
