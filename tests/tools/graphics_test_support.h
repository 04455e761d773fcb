// SPDX-License-Identifier: MIT
// Streams and preview helpers shared by the image, barcode, 2D code and page mode tests.
#pragma once

#include "commands/bytes.h"
#include "tools/virtual_printer/render/modelled_renderer.h"

#include <QImage>

#include <string>
#include <vector>

// "ESC a 1" style commands from numbers.
Bytes B(std::initializer_list<int> bytes);
// A pL pH block: GS ( letter, then its length, then `body`.
Bytes GsParen(char letter, const Bytes& body);
// The receipts a stream makes on a renderer of its own: one per cut, then what is left.
std::vector<Receipt> RenderAll(const Bytes& stream, int maxHeight = 10000);
// The one receipt of a stream (a failure if there are more).
QImage RenderOne(const Bytes& stream);

bool InkAt(const QImage& image, int x, int y);
// The smallest rectangle holding all the ink; empty (width 0) for a blank image.
struct InkBox {
    int left = 0, top = 0, right = -1, bottom = -1; // inclusive
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};
InkBox InkBounds(const QImage& image);
int InkCount(const QImage& image);
// The dots of a rectangle as rows of '#' and '.'.
std::vector<std::string> Art(const QImage& image, int x, int y, int width, int height);
// `art` with each dot made sx wide and sy high.
std::vector<std::string> Enlarged(const std::vector<std::string>& art, int sx, int sy);
