// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// A black-and-white picture in printer dots: rows of Stride() bytes, the leftmost dot of each
// byte in its top bit (the order GS v 0 sends its rows in), 1 for ink.
struct DotImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bits;

    int Stride() const { return (width + 7) / 8; }
    bool Empty() const { return width <= 0 || height <= 0; }
    bool Dot(int x, int y) const {
        return (bits[static_cast<size_t>(y) * Stride() + x / 8] >> (7 - x % 8) & 1) != 0;
    }
    void Set(int x, int y) {
        bits[static_cast<size_t>(y) * Stride() + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
    // Inks the rectangle [x0, x1) x [y0, y1), clipped to the picture.
    void Fill(int x0, int y0, int x1, int y1);
};

// A blank picture of width x height dots.
DotImage BlankImage(int width, int height);
// Rows of `bytesWide` bytes, `height` of them (GS v 0, GS ( L function 112); missing bytes
// are blank.
DotImage RasterImage(std::string_view data, int bytesWide, int height);
// Columns of `bytesHigh` bytes, `columns` of them, the top dot of each byte in its top bit
// (ESC *, GS *, GS ( L function 113); missing bytes are blank.
DotImage ColumnImage(std::string_view data, int columns, int bytesHigh);
// Each dot made sx dots wide and sy dots high.
DotImage Scaled(const DotImage& image, int sx, int sy);
// The picture turned a quarter clockwise (quarters 1), half (2) or a quarter anticlockwise (3).
DotImage Turned(const DotImage& image, int quarters);
// Whether any dot is inked.
bool HasInk(const DotImage& image);
