// SPDX-License-Identifier: MIT
#pragma once

#include "tools/virtual_printer/escpos/command.h"
#include "tools/virtual_printer/model/dot_image.h"
#include "tools/virtual_printer/model/printer_model.h"
#include "tools/virtual_printer/render/glyph_cache.h"

#include <optional>
#include <string>

// What a command prints as a picture, in printer dots, ready to be placed on the paper: an
// image (images.cpp), a barcode with its readable text (barcodes.cpp) or a 2D symbol
// (codes_2d.cpp). Drawn from the command and from what the printer model holds (its barcode
// settings, stored pictures and symbol data), which has already applied the command.
struct Graphic {
    DotImage image;
    // ESC * prints as part of the text line: the line's feed moves past it, not the picture
    // itself. Every other picture is a block of its own.
    bool inLine = false;
    // Why nothing is printed (a barcode whose data its symbology cannot hold, an NV picture
    // that was never stored), shown as a mark; empty when the picture is drawn.
    std::string mark;
};

// The picture of `event`, or nothing for a command that prints no picture. A picture wider
// than `printWidth` dots is not printed (it has a mark), as a printer refuses it.
std::optional<Graphic> GraphicOf(const Event& event, const PrinterModel& model, GlyphCache& glyphs,
                                 int printWidth);

// The parts, one file each.
std::optional<Graphic> ImageOf(const Event& event, const PrinterModel& model);
std::optional<Graphic> BarcodeOf(const Event& event, const Modes& modes, GlyphCache& glyphs);
std::optional<Graphic> SymbolOf(const Event& event, const SymbolSettings& symbols);

// Inks `text` (code page 437 bytes) onto `image` in cells of width x height dots from (x, top).
void PutText(DotImage& image, std::string_view text, int x, int top, int width, int height,
             GlyphCache& glyphs);
