// SPDX-License-Identifier: MIT
#include "tools/virtual_printer/render/dot_grid.h"

#include <algorithm>

// Each output dot copies the source dot at (x / across, y / down), so across and down must be at
// least 1.
DotGrid Magnified(const DotGrid& grid, int across, int down) {
    DotGrid out(grid.width * across, grid.height * down);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            if (grid.At(x / across, y / down)) {
                out.Set(x, y);
            }
        }
    }
    return out;
}

// Source dot (x, y) lands at (height - 1 - y, x), so the top-left dot of a 3-high grid goes to (2,
// 0).
DotGrid TurnedClockwise(const DotGrid& grid) {
    DotGrid out(grid.height, grid.width);
    for (int y = 0; y < grid.height; ++y) {
        for (int x = 0; x < grid.width; ++x) {
            if (grid.At(x, y)) {
                out.Set(grid.height - 1 - y, x);
            }
        }
    }
    return out;
}

// Reversing the row-major dots sends index y * width + x to (height - 1 - y) * width + (width - 1
// - x), which is the half turn.
DotGrid TurnedHalf(const DotGrid& grid) {
    DotGrid out = grid;
    std::reverse(out.dots.begin(), out.dots.end());
    return out;
}

// Bit 63 of a row is a tile's leftmost dot; a 100-dot-wide grid gives tiles of 64 and 36 dots.
std::vector<Bitmap> Tiles(const DotGrid& grid) {
    std::vector<Bitmap> tiles;
    for (int left = 0; left < grid.width; left += 64) {
        const int width = std::min(64, grid.width - left);
        Bitmap tile{width, grid.height, std::vector<uint64_t>(static_cast<size_t>(grid.height))};
        for (int y = 0; y < grid.height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (grid.At(left + x, y)) {
                    tile.rows[static_cast<size_t>(y)] |= uint64_t{1} << (63 - x);
                }
            }
        }
        tiles.push_back(std::move(tile));
    }
    return tiles;
}
