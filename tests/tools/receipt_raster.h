// SPDX-License-Identifier: MIT
// Drawing a stream as the virtual printer draws it, and looking at the dots that matter.
#pragma once

#include "commands/bytes.h"
#include "tools/virtual_printer/render/modelled_renderer.h"

#include <QImage>

#include <string>

// The receipt a stream prints up to its end (a cut ends it early), on 80 mm paper unless told.
QImage DrawStream(const Bytes& stream, const PaperSize& paper = kPaperSizes[0]);

// The smallest rectangle holding the ink of `region` (or of the whole image); empty if none.
struct InkBox {
    int left = 0, top = 0, right = -1, bottom = -1; // inclusive
    bool Empty() const { return right < left; }
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};
InkBox InkIn(const QImage& image, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1);
bool Ink(const QImage& image, int x, int y);
int InkCount(const QImage& image, int x0, int y0, int x1, int y1);
// The separate stretches of ink along row y: {first, last} dots.
std::vector<std::pair<int, int>> InkRuns(const QImage& image, int y);
// Whether the image's dots at (x, y) are exactly the glyph's (and blank around it within its
// cell of `cellWidth` x `cellHeight`).
bool ShowsGlyph(const QImage& image, int x, int y, const Glyph& glyph);

// The block that fills a whole character cell (PC437's 0xDB), for exact geometry.
inline constexpr char kBlock = '\xDB';
// Left edge of the print area on 80 mm paper.
inline constexpr int kLeft = 32;
