// SPDX-License-Identifier: MIT
#include "tools/virtual_printer/render/glyph_cache.h"

#include "tools/virtual_printer/render/box_drawing.h"
#include "tools/virtual_printer/render/dot_grid.h"

#include <QFont>
#include <QPainter>

#include <algorithm>

namespace {

// The box the font is drawn into before it is scaled to a cell: font A's 12 x 24 dots.
constexpr int kDrawWidth = 12;
constexpr int kDrawHeight = 24;

QFont GlyphFont(bool bold) {
    QFont font;
    // VL Gothic for the half-width katakana of the Katakana page, which the others lack.
    font.setFamilies({"DejaVu Sans Mono", "Liberation Mono", "VL Gothic"});
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(20);
    font.setBold(bold);
    return font;
}

// QString::fromUcs4 turns a code point above U+FFFF into a surrogate pair.
QString StringOf(char32_t c) {
    const char32_t one[1] = {c};
    return QString::fromUcs4(one, 1);
}

// The font's drawing of `c` scaled into a width x height cell.
DotGrid FromFont(char32_t c, int width, int height, bool bold) {
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(255);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        painter.setPen(Qt::black);
        painter.setFont(GlyphFont(bold));
        // The font is drawn into the 12 x 24 box and mapped onto the cell, for example 0.75 across
        // and about 0.71 down for font B's 9 x 17.
        painter.scale(width / double(kDrawWidth), height / double(kDrawHeight));
        painter.drawText(QRect(0, 0, kDrawWidth, kDrawHeight), Qt::AlignCenter, StringOf(c));
    }
    DotGrid grid(width, height);
    for (int y = 0; y < height; ++y) {
        const uchar* line = image.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            // The image starts white (255), and dots darker than mid-grey count as ink.
            if (line[x] < 128) {
                grid.Set(x, y);
            }
        }
    }
    return grid;
}

// An empty box: what a printer shows for a code its table leaves empty.
DotGrid EmptyBox(int width, int height) {
    DotGrid grid(width, height);
    // For a 12 x 24 cell, x0 is 2, x1 10, y0 4 and y1 21, giving a one-dot outline over x 2-9 and
    // y 4-20.
    const int x0 = width / 6, x1 = width - width / 6, y0 = height / 5, y1 = height - height / 8;
    grid.Fill(x0, y0, x1, y0 + 1);
    grid.Fill(x0, y1 - 1, x1, y1);
    grid.Fill(x0, y0, x0 + 1, y1);
    grid.Fill(x1 - 1, y0, x1, y1);
    return grid;
}

// Code 0 becomes the empty box before any other check, and box-drawing and block codes never reach
// the font.
DotGrid Drawn(char32_t c, int width, int height, bool bold) {
    if (c == 0) {
        return EmptyBox(width, height);
    }
    if (IsDrawnAsLines(c)) {
        DotGrid grid(width, height);
        DrawLines(c, grid);
        return grid;
    }
    return FromFont(c, width, height, bold);
}

// A second strike one dot lower.
DotGrid StruckTwice(const DotGrid& grid) {
    DotGrid out = grid;
    for (int y = 1; y < grid.height; ++y) {
        for (int x = 0; x < grid.width; ++x) {
            if (grid.At(x, y - 1)) {
                out.Set(x, y);
            }
        }
    }
    return out;
}

// The second strike is added at cell size and then magnified with the rest; a glyph that is both
// rotated and upside down gets the quarter turn first.
Glyph Make(char32_t c, const GlyphStyle& s) {
    DotGrid grid = Drawn(c, FontWidth(s.font), FontHeight(s.font), s.emphasis);
    if (s.doubleStrike) {
        grid = StruckTwice(grid);
    }
    grid = Magnified(grid, s.widthTimes, s.heightTimes);
    if (s.rotated) {
        grid = TurnedClockwise(grid);
    }
    if (s.upsideDown) {
        grid = TurnedHalf(grid);
    }
    const bool blank =
        std::none_of(grid.dots.begin(), grid.dots.end(), [](uint8_t d) { return d; });
    return {grid.width, grid.height, Tiles(grid), blank};
}

// Packs the style above the 21-bit character: the font's low bit at bit 21, widthTimes - 1 at
// 22-24, heightTimes - 1 at 25-27 and the four effects at 28-31.
uint64_t KeyOf(char32_t c, const GlyphStyle& s) {
    const auto bit = [](bool b) { return b ? uint64_t{1} : 0; };
    return uint64_t{c} | uint64_t(s.font & 1) << 21 | uint64_t((s.widthTimes - 1) & 7) << 22 |
           uint64_t((s.heightTimes - 1) & 7) << 25 | bit(s.emphasis) << 28 |
           bit(s.doubleStrike) << 29 | bit(s.rotated) << 30 | bit(s.upsideDown) << 31;
}

} // namespace

int FontWidth(int font) {
    return font == 1 ? 9 : 12;
}

int FontHeight(int font) {
    return font == 1 ? 17 : 24;
}

// When a new glyph is needed and the map already holds kMostGlyphs, every glyph is dropped and
// generation_ rises, ending earlier references; a glyph already cached never triggers this.
const Glyph& GlyphCache::Get(char32_t character, const GlyphStyle& style) {
    const uint64_t key = KeyOf(character & 0x1FFFFF, style);
    auto found = glyphs_.find(key);
    if (found == glyphs_.end()) {
        if (glyphs_.size() >= kMostGlyphs) {
            glyphs_.clear();
            ++generation_;
        }
        found = glyphs_.emplace(key, Make(character, style)).first;
    }
    return found->second;
}

// Clamping comes before the key, so the width fits bits 21-27, and a width of at most 64 makes
// Tiles return exactly one tile, which front() takes.
const Bitmap& GlyphCache::Label(char32_t character, int width, int height) {
    width = std::clamp(width, 1, 64);
    height = std::clamp(height, 1, 64);
    const uint64_t key =
        uint64_t{character & 0x1FFFFF} | uint64_t(width) << 21 | uint64_t(height) << 28;
    auto found = labels_.find(key);
    if (found == labels_.end()) {
        if (labels_.size() >= kMostGlyphs) {
            labels_.clear();
        }
        found = labels_.emplace(key, Tiles(Drawn(character, width, height, false)).front()).first;
    }
    return found->second;
}
