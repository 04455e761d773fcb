// SPDX-License-Identifier: MIT
#pragma once

#include "tools/virtual_printer/escpos/decoder.h"
#include "tools/virtual_printer/model/printer_model.h"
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
// cut-short commands). Images, barcodes and 2D symbols (graphics.h) are placed at the print
// position by the justification and left margin; page mode (ESC L ... FF) draws on a page of
// its own that FF or ESC FF prints, turned as ESC T asks. GS ( A prints a self-test page.
// A receipt ends at a cut (GS V in every form, ESC i, ESC m). A preview is at most `maxHeight`
// dots long:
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
    // Prints one event, applied first to the renderer's own printer model (for a renderer
    // used on its own); returns the receipt that a cut finishes.
    std::optional<Receipt> Apply(const Event& event);
    // Prints one event that `model` has applied already, drawing from its modes and what it
    // holds; `model` is read only during the call. A command whose data was skipped
    // (Flaw::Skipped) leaves a mark.
    std::optional<Receipt> Apply(const Event& event, const PrinterModel& model);
    // Places a picture at the print position, moved right by the left margin and the
    // justification and cut at the print area's edges. A block (inLine false) prints the text
    // line in progress first and then feeds its own height; a picture in the line (ESC *)
    // makes the line at least as high as it, and the line's feed moves past both.
    void PlaceGraphic(const DotImage& image, bool inLine);
    // What has been printed since the last cut, if anything; the paper is blank afterwards.
    std::optional<Receipt> TakeUnfinished();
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

    // Graphics, page mode and the self-test page (graphics_hook.cpp, page_mode.cpp): true when
    // the event was theirs.
    bool ApplyGraphic(const Event& event);
    bool ApplyPageMode(const Event& event);
    void PrintSelfTest(const Event& event);
    void EnterPage();
    void PrintPage();
    void LeavePage();
    // Whether the line in progress holds anything to print.
    bool LinePending() const { return !line_.empty() || inLineHeight_ > 0; }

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
    PrinterModel ownModel_;
    const PrinterModel* model_ = &ownModel_; // the one the current event was applied to
    int inLineHeight_ = 0;                   // the tallest picture in the line in progress
    // Page mode: `page_` holds the paper while paper_ is the page.
    Paper page_;
    bool inPage_ = false;
    long long standardY_ = 0; // the paper's position outside the page
    int usableHeight_;        // rows for the print; the rest is room for the limit's mark
    long long y_ = 0;         // the paper's position, in dots from the top of the receipt
    bool inked_ = false;      // anything printed or marked since the last cut
    std::vector<Cell> line_;
    int lineWidth_ = 0;
    // Print modes
    bool fontB_ = false, doubleHeight_ = false, doubleWidth_ = false, bold_ = false,
         underline_ = false;
    int lineSpacing_ = 30;
};
