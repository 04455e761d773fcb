// SPDX-License-Identifier: MIT
#pragma once

#include "tools/virtual_printer/render/paper.h"

#include <cstdint>
#include <vector>

// A character's dots while it is being made: one byte a dot, row by row. Whoever draws a
// glyph fills, scales and turns it here, then packs it into bitmaps for the paper.
struct DotGrid {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> dots;

    DotGrid(int w, int h) : width(w), height(h), dots(static_cast<size_t>(w) * h, 0) {}
    bool At(int x, int y) const { return dots[static_cast<size_t>(y) * width + x] != 0; }
    void Set(int x, int y) {
        if (x >= 0 && y >= 0 && x < width && y < height) {
            dots[static_cast<size_t>(y) * width + x] = 1;
        }
    }
    // Inks the dots [x0, x1) x [y0, y1), clipped to the grid.
    void Fill(int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                Set(x, y);
            }
        }
    }
};

// Each dot becomes a block of `across` x `down` dots.
DotGrid Magnified(const DotGrid& grid, int across, int down);
// Turned a quarter clockwise, or half a turn.
DotGrid TurnedClockwise(const DotGrid& grid);
DotGrid TurnedHalf(const DotGrid& grid);
// The grid as bitmaps of at most 64 dots across, left to right.
std::vector<Bitmap> Tiles(const DotGrid& grid);
