// SPDX-License-Identifier: MIT
#include "tools/virtual_printer/render/text_line.h"

#include <algorithm>

// Rotated, the glyph lies on its side, so the dots it takes along the line come from the font's
// height times the height multiplier; with font 0 and heightTimes 2, that is FontHeight(0) * 2.
int RunStyle::GlyphWidth() const {
    return glyph.rotated ? FontHeight(glyph.font) * glyph.heightTimes
                         : FontWidth(glyph.font) * glyph.widthTimes;
}

int RunStyle::GlyphHeight() const {
    return glyph.rotated ? FontWidth(glyph.font) * glyph.widthTimes
                         : FontHeight(glyph.font) * glyph.heightTimes;
}

// Font 1 stays font 1 and any other value becomes font 0. Each multiplier is held to 1..8 and the
// underline to 0..2 dots, so a stray mode value cannot make an empty or huge glyph.
RunStyle StyleOf(const Modes& m) {
    RunStyle style;
    style.glyph.font = m.font == 1 ? 1 : 0;
    style.glyph.widthTimes = std::clamp(m.widthTimes, 1, 8);
    style.glyph.heightTimes = std::clamp(m.heightTimes, 1, 8);
    style.glyph.emphasis = m.emphasis;
    style.glyph.doubleStrike = m.doubleStrike;
    style.glyph.rotated = m.rotated;
    style.underline = std::clamp(m.underline, 0, 2);
    style.reverse = m.reverse;
    // The spacing grows with the width, as the characters do.
    style.rightSpacing = std::clamp(m.rightSpacing, 0, 255) * style.glyph.widthTimes;
    return style;
}

void TextLine::Begin(const LineLayout& layout) {
    layout_ = layout;
    started_ = true;
}

void TextLine::Add(char32_t character, const RunStyle& style) {
    // A character joins the last run only when its style is equal and the position is exactly
    // where that run's next cell starts. Three characters at x 0 with cell 12 join at position 36,
    // but after a MoveTo or Tab a new run starts at the new x.
    const bool joins =
        !runs_.empty() && runs_.back().style == style &&
        runs_.back().x + static_cast<int>(runs_.back().text.size()) * style.CellWidth() ==
            position_;
    if (!joins) {
        runs_.push_back({style, position_, {}});
    }
    runs_.back().text += character;
    position_ += style.CellWidth();
    // Extent keeps the furthest end even when MoveTo later goes back, and DrawRun justifies by it.
    extent_ = std::max(extent_, position_);
}

// A line without runs has height 0.
int TextLine::Height() const {
    int height = 0;
    for (const Run& run : runs_) {
        height = std::max(height, run.style.GlyphHeight());
    }
    return height;
}

// Started is unset too, so the next character begins a line with the layout in force then.
void TextLine::Clear() {
    runs_.clear();
    started_ = false;
    position_ = 0;
    extent_ = 0;
}
