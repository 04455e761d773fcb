// SPDX-License-Identifier: MIT
// The receipt's text: characters into the line buffer, the print position, and each line
// drawn on the paper with its styles.
#include "tools/virtual_printer/escpos/character_tables.h"
#include "tools/virtual_printer/render/receipt_renderer.h"

#include <algorithm>
#include <array>

LineLayout ReceiptRenderer::AreaOf(const Modes& modes) const {
    const int printable = size_.printDots;
    const int margin = std::clamp(AcrossDots(modes.leftMargin, modes), 0, printable - 1);
    const int width = std::clamp(AcrossDots(modes.printWidth, modes), 1, printable - margin);
    return {margin_ + margin, width, std::clamp(modes.justify, 0, 2), modes.upsideDown};
}

void ReceiptRenderer::StartLine(const Modes& modes) {
    if (!line_.Started()) {
        line_.Begin(AreaOf(modes));
    }
}

void ReceiptRenderer::AddText(const Bytes& text, const Modes& modes) {
    const CharacterTable& table = CodePageTable(modes.codePage);
    const RunStyle style = StyleOf(modes);
    const int width = style.GlyphWidth();
    StartLine(modes);
    for (const char byte : text) {
        const char32_t c =
            PrintedCharacter(table, modes.international, static_cast<unsigned char>(byte));
        if (!line_.Fits(width) && line_.Position() > 0) {
            PrintLine(DownDots(modes.lineSpacing, modes)); // the line is full: it wraps
            StartLine(modes);
        }
        line_.Add(c, style);
    }
}

// HT: on to the next tab stop, counted in characters of the style in force (their right
// spacing included); nothing when no stop is ahead; the line's end when the stop is past it.
void ReceiptRenderer::Tab(const Modes& modes) {
    StartLine(modes);
    const int pitch = StyleOf(modes).CellWidth();
    for (const uint8_t column : modes.tabStops) {
        const int stop = column * pitch;
        if (stop > line_.Position()) {
            line_.MoveTo(std::min(stop, line_.Layout().width));
            return;
        }
    }
}

// ESC $ and ESC \: a position outside the print area is ignored.
void ReceiptRenderer::MoveTo(long long position, const Modes& modes) {
    StartLine(modes);
    if (position >= 0 && position <= line_.Layout().width) {
        line_.MoveTo(static_cast<int>(position));
    }
}

void ReceiptRenderer::PrintLine(int feedDots) {
    const int height = line_.Height();
    if (!line_.Empty()) {
        const long long bottom = y_ + height;
        if (bottom <= usableHeight_) {
            for (const TextLine::Run& run : line_.Runs()) {
                DrawRun(run, static_cast<int>(y_), height);
            }
        }
        inked_ = true;
    }
    line_.Clear();
    y_ += std::max(feedDots, height);
}

// Characters stand on the line's bottom; upside down, the whole line is turned half round
// within the print area, so they hang from its top, mirrored from right to left.
void ReceiptRenderer::DrawRun(const TextLine::Run& run, int lineTop, int lineHeight) {
    const LineLayout& layout = line_.Layout();
    const int free = std::max(0, layout.width - line_.Extent());
    const int shift = layout.justify == 1 ? free / 2 : layout.justify == 2 ? free : 0;
    GlyphStyle glyphStyle = run.style.glyph;
    glyphStyle.upsideDown = layout.upsideDown;
    const int cell = run.style.CellWidth();
    const int glyphHeight = run.style.GlyphHeight();
    const int top = layout.upsideDown ? lineTop : lineTop + lineHeight - glyphHeight;
    // The run's ASCII glyphs, looked up once each (the style is the run's throughout).
    std::array<const Glyph*, 128> seen{};
    unsigned generation = glyphs_.Generation();
    for (size_t i = 0; i < run.text.size(); ++i) {
        const int along = shift + run.x + static_cast<int>(i) * cell;
        const int x = layout.left + (layout.upsideDown ? layout.width - along - cell : along);
        const char32_t c = run.text[i];
        const Glyph* found = c < seen.size() ? seen[c] : nullptr;
        if (found == nullptr) {
            found = &glyphs_.Get(c, glyphStyle);
            if (glyphs_.Generation() != generation) { // the others were let go
                seen.fill(nullptr);
                generation = glyphs_.Generation();
            }
            if (c < seen.size()) {
                seen[c] = found;
            }
        }
        const Glyph& glyph = *found;
        // Upside down, the right spacing comes first.
        const int glyphX = x + (layout.upsideDown ? run.style.rightSpacing : 0);
        if (run.style.reverse) {
            paper_.Fill(x, x + cell, top, glyphHeight);
        }
        for (size_t t = 0; t < glyph.tiles.size() && !glyph.blank; ++t) {
            const int tileX = glyphX + static_cast<int>(t) * 64;
            if (run.style.reverse) {
                paper_.Punch(glyph.tiles[t], tileX, top);
            } else {
                paper_.Stamp(glyph.tiles[t], tileX, top);
            }
        }
        if (run.style.underline > 0 && !run.style.reverse && !glyphStyle.rotated) {
            const int line = layout.upsideDown ? top : top + glyphHeight - run.style.underline;
            paper_.Fill(x, x + cell, line, run.style.underline);
        }
    }
}
