// SPDX-License-Identifier: MIT
#pragma once

#include "tools/virtual_printer/render/paper.h"

#include <cstdint>
#include <unordered_map>

// The printer's characters (code page 437) as dot bitmaps, drawn once each with a monospace
// font and kept. Needs a QGuiApplication (for the font). Holds at most one bitmap per code,
// cell size and weight, and the renderer uses a handful of cell sizes.
class GlyphCache {
public:
    // The character of `code` scaled into a width x height cell (both 1..64).
    const Bitmap& Get(unsigned char code, int width, int height, bool bold);
    size_t Size() const { return glyphs_.size(); }

private:
    std::unordered_map<uint32_t, Bitmap> glyphs_;
};
