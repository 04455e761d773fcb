// SPDX-License-Identifier: MIT
#pragma once

#include "tools/virtual_printer/escpos/decoder.h"
#include "tools/virtual_printer/render/glyph_cache.h"
#include "tools/virtual_printer/render/paper.h"

#include <QImage>

#include <optional>
#include <string>
#include <vector>

// One receipt as the printer would have printed it.
struct Receipt {
    QImage image;             // kPaperWidth wide, black on white, 1 bit a dot
    long long lengthDots = 0; // how long the receipt is on paper
    bool cutShort = false;    // longer than the preview may be: the image ends in a mark there
};

// Draws what an 80 mm receipt printer at 203 dpi would print: 576 dots a line between margins
// of 32 dots on paper 640 dots wide; font A in 12x24 cells, font B in 9x17, double height and
// width, code page 437, line spacing from ESC 3, feeds from ESC d; a full cut as a dashed line
// across the paper, a partial cut as the same line with a bridge left uncut in the middle, and
// a labelled mark for each command that prints nothing (drawer pulse, vendor, unknown and
// cut-short commands). Commands it does not draw yet (styles, images, codes: see
// escpos/command.h) change nothing here. A receipt ends at a cut (GS V in every form, ESC i,
// ESC m). A preview is at most `maxHeight` dots long:
// a longer receipt is cut off there with a mark. Memory stays within the paper's
// kPaperWidth * maxHeight bytes and a bounded set of glyphs, whatever the events.
// Needs a QGuiApplication (the glyphs are drawn with a font).
class ReceiptRenderer {
public:
    static constexpr int kPaperWidth = Paper::kWidth;
    static constexpr int kPrintWidth = 576;
    static constexpr int kMargin = (kPaperWidth - kPrintWidth) / 2;
    static constexpr int kDefaultMaxHeight = 10000; // 1.25 m of paper
    static constexpr int kMinMaxHeight = 200;

    explicit ReceiptRenderer(int maxHeight = kDefaultMaxHeight);
    // Prints one event; returns the receipt that a cut finishes.
    std::optional<Receipt> Apply(const Event& event);
    // What has been printed since the last cut, if anything; the paper is blank afterwards.
    std::optional<Receipt> TakeUnfinished();
    // The paper since the last cut as it stands, printed lines and marks (a null image if
    // nothing is on it yet); nothing changes. For whoever shows the receipt in progress.
    QImage Printed() const;
    // How far the paper has moved since the last cut, in dots.
    long long Position() const { return y_; }
    // The printer as after power-on: blank paper, default modes.
    void Reset();
    // The text of the mark drawn for `event`, empty for an event that has no mark.
    static std::string MarkLabel(const Event& event);
    size_t MemoryBytes() const { return paper_.Capacity(); }

private:
    struct Cell {
        unsigned char code;
        int width, height;
        bool bold, underline;
    };

    void SetPrintMode(unsigned n);
    void AddText(const Bytes& text);
    void FeedLines(int lines);
    void PrintLine();
    void Advance(long long dots);
    void DrawMark(const std::string& label);
    void DrawLabel(const std::string& label, int top, int height);
    Receipt Cut(bool partial, int feedDots);
    Receipt Finish(long long length);
    void DrawLimitMark(long long length);

    Paper paper_;
    GlyphCache glyphs_;
    int usableHeight_;   // rows for the print; the rest is room for the limit's mark
    long long y_ = 0;    // the paper's position, in dots from the top of the receipt
    bool inked_ = false; // anything printed or marked since the last cut
    std::vector<Cell> line_;
    int lineWidth_ = 0;
    // Print modes
    bool fontB_ = false, doubleHeight_ = false, doubleWidth_ = false, bold_ = false,
         underline_ = false;
    int lineSpacing_ = 30;
};
