// SPDX-License-Identifier: MIT
#pragma once

#include "tools/virtual_printer/model/printer_state.h"
#include "tools/virtual_printer/render/glyph_cache.h"

#include <string>
#include <vector>

// The style of a run of characters, taken from the printer's modes when its text came in.
struct RunStyle {
    GlyphStyle glyph;  // its upsideDown is the line's, set when the line is printed
    int underline = 0; // dots: 0, 1 or 2
    bool reverse = false;
    int rightSpacing = 0; // dots after each character

    int GlyphWidth() const;
    int GlyphHeight() const;
    int CellWidth() const { return GlyphWidth() + rightSpacing; }
    bool operator==(const RunStyle&) const = default;
};
RunStyle StyleOf(const Modes& modes);

// Where a line is printed across the paper and how. A printer takes these at the start of a
// line: a justification or margin that changes in the middle of a line counts from the next.
struct LineLayout {
    int left = 0;  // the print area's left edge on the paper, in dots
    int width = 0; // the print area's width
    int justify = 0;
    bool upsideDown = false;
};

// The line buffer: the characters of the line in progress as runs of one style each, placed
// from the print area's left edge (in dots), until a line feed or a feed prints them.
class TextLine {
public:
    struct Run {
        RunStyle style;
        int x = 0; // of its first character; the others follow at the style's cell width
        std::u32string text;
    };

    bool Empty() const { return runs_.empty(); }
    bool Started() const { return started_; }
    // Starts a line with the layout in force; nothing changes it until Clear().
    void Begin(const LineLayout& layout);
    const LineLayout& Layout() const { return layout_; }
    // Whether a character `width` dots wide still fits on the line.
    bool Fits(int width) const { return position_ + width <= layout_.width; }
    void Add(char32_t character, const RunStyle& style);
    // The print position, in dots from the print area's left edge.
    int Position() const { return position_; }
    void MoveTo(int position) { position_ = position; }
    // The tallest character, and where the last character ends.
    int Height() const;
    int Extent() const { return extent_; }
    const std::vector<Run>& Runs() const { return runs_; }
    void Clear();

private:
    LineLayout layout_;
    bool started_ = false;
    std::vector<Run> runs_;
    int position_ = 0;
    int extent_ = 0;
};
