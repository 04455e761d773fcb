// SPDX-License-Identifier: MIT
#pragma once

#include "tools/virtual_printer/render/paper.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

// How a character is printed: its font, its magnification and the effects that change its
// dots (underline and reverse are drawn around it, not into it).
struct GlyphStyle {
    int font = 0;        // 0 font A (12x24), 1 font B (9x17)
    int widthTimes = 1;  // 1-8
    int heightTimes = 1; // 1-8
    bool emphasis = false;
    bool doubleStrike = false; // struck twice, the second time a dot lower
    bool rotated = false;      // a quarter turn clockwise
    bool upsideDown = false;   // half a turn
    bool operator==(const GlyphStyle&) const = default;
};

// A character's dots as printed: side by side tiles of at most 64 dots across.
struct Glyph {
    int width = 0;
    int height = 0;
    std::vector<Bitmap> tiles;
    bool blank = false; // no ink at all (a space)
};

// The cell of font A or B, in dots.
int FontWidth(int font);
int FontHeight(int font);

// The printer's characters as dots, drawn once each and kept: letters from a monospace font
// (pixel-doubled for the magnified sizes, as a printer does), box-drawing and block
// characters as lines and blocks that fill their cell (box_drawing.h), and an empty box for a
// character the printer's table leaves empty (U+0000). Needs a QGuiApplication (for the
// font). It holds at most kMostGlyphs glyphs: past that it starts afresh.
class GlyphCache {
public:
    static constexpr size_t kMostGlyphs = 2048;

    // The glyph stays valid until a Get() that makes Generation() change.
    const Glyph& Get(char32_t character, const GlyphStyle& style);
    unsigned Generation() const { return generation_; }
    // A character scaled into a width x height cell (both 1..64), for the labels of marks.
    const Bitmap& Label(char32_t character, int width, int height);
    size_t Size() const { return glyphs_.size() + labels_.size(); }

private:
    std::unordered_map<uint64_t, Glyph> glyphs_;
    std::unordered_map<uint64_t, Bitmap> labels_;
    unsigned generation_ = 0; // how often the glyphs were let go
};
