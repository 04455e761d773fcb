// SPDX-License-Identifier: MIT
#pragma once

#include "tools/virtual_printer/escpos/decoder.h"
#include "tools/virtual_printer/model/printer_model.h"
#include "tools/virtual_printer/render/glyph_cache.h"
#include "tools/virtual_printer/render/paper.h"
#include "tools/virtual_printer/render/text_line.h"

#include <QImage>

#include <optional>
#include <string>

// One receipt as the printer would have printed it.
struct Receipt {
    QImage image;             // the paper's width, black on white, 1 bit a dot
    long long lengthDots = 0; // how long the receipt is on paper
    bool cutShort = false;    // longer than the preview may be: the image ends in a mark there
};

// Draws what a receipt printer at 203 dpi prints on paper of one of kPaperSizes (80 mm: 576
// dots a line between margins of 32 dots; 58 mm: 384 between 40).
//
// Each command is handed over after the printer model has applied it, with the model's modes
// and what it holds (stored pictures, symbol settings); the renderer keeps no modes of its own.
// Text goes into a line buffer (text_line.h) in runs of one style each, in the characters of the
// code page and international set in force (escpos/character_tables.h); LF, ESC J, ESC d, ESC e and
// a cut print the line and feed. The line takes the justification, margins, print area and
// upside-down setting in force when its first character comes in. It draws: fonts A (12x24)
// and B (9x17), sizes 1-8 x 1-8, emphasis, double strike, underline of 1 or 2 dots, reverse,
// upside down, 90 degree rotation, right spacing; justification, left margin, print area
// width, absolute and relative positions, tabs, line spacing and the motion units of GS P;
// box-drawing characters as lines that join; a full cut as a dashed line across the paper, a
// partial cut as the same with a bridge left uncut in the middle; and a labelled mark for each
// command that prints nothing but matters (drawer pulses, vendor, unknown and cut-short
// commands). Images, barcodes and 2D symbols (graphics.h) are placed at the print position by
// the justification and left margin; page mode (ESC L ... FF) draws on a page of its own that
// FF or ESC FF prints, turned as ESC T asks; GS ( A prints a self-test page. A receipt ends at
// a cut (GS V in every form, ESC i, ESC m).
//
// For whoever places a block of dots in the receipt (an image, a barcode): EndLine() prints
// the line in progress first, and AreaOf() gives the print area and justification in force.
//
// A preview is at most `maxHeight` dots long: a longer receipt is cut off there with a mark.
// Memory stays within the paper's bytes and a bounded set of glyphs, whatever the events.
// Needs a QGuiApplication (the glyphs are drawn with a font).
class ReceiptRenderer {
public:
    static constexpr int kPaperWidth = Paper::kWidth; // of the default paper
    static constexpr int kPrintWidth = kPaperSizes[0].printDots;
    static constexpr int kMargin = (kPaperWidth - kPrintWidth) / 2;
    static constexpr int kDefaultMaxHeight = 10000; // 1.25 m of paper
    static constexpr int kMinMaxHeight = 200;

    explicit ReceiptRenderer(int maxHeight = kDefaultMaxHeight,
                             const PaperSize& paper = kPaperSizes[0]);
    // Prints one event that `model` has applied already, drawing from its modes and what it
    // holds; `model` is read only during the call. A command whose data was skipped
    // (Flaw::Skipped) leaves a mark. Returns the receipt that a cut finishes.
    std::optional<Receipt> Apply(const Event& event, const PrinterModel& model);
    // Places a picture at the print position, moved right by the left margin and the
    // justification and cut at the print area's edges. A block (inLine false) prints the text
    // line in progress first and then feeds its own height; a picture in the line (ESC *)
    // makes the line at least as high as it, and the line's feed moves past both.
    void PlaceGraphic(const DotImage& image, bool inLine);
    // What has been printed since the last cut, if anything; the paper is blank afterwards.
    std::optional<Receipt> TakeUnfinished();
    // The paper since the last cut as it stands, printed lines and marks (a null image if
    // nothing is on it yet); nothing changes. For whoever shows the receipt in progress.
    QImage Printed() const;
    // How far the paper has moved since the last cut, in dots.
    long long Position() const { return y_; }
    // The printer as after power-on: blank paper, an empty line buffer.
    void Reset();
    // The text of the mark drawn for `event`, empty for an event that has no mark.
    static std::string MarkLabel(const Event& event);
    size_t MemoryBytes() const { return paper_.Capacity(); }
    const PaperSize& Size() const { return size_; }

    // The print area a line started now would take, on the paper, in dots.
    LineLayout AreaOf(const Modes& modes) const;
    // Prints the line in progress, if any, and feeds past it.
    void EndLine(const Modes& modes);

private:
    // Graphics, page mode and the self-test page (graphics_hook.cpp, page_mode.cpp): true when
    // the event was theirs.
    bool ApplyGraphic(const Event& event);
    bool ApplyPageMode(const Event& event);
    void PrintSelfTest(const Event& event);
    void EnterPage();
    void PrintPage();
    void LeavePage();
    // Whether the line in progress holds anything to print.
    bool LinePending() const { return !line_.Empty() || inLineHeight_ > 0; }
    // Prints the line in progress, if any, and feeds a line.
    void FlushLine();

    std::optional<Receipt> ApplyText(const Event& event, const Modes& modes);
    void AddText(const Bytes& text, const Modes& modes);
    void StartLine(const Modes& modes);
    void Tab(const Modes& modes);
    void MoveTo(long long position, const Modes& modes);
    // Prints the line and feeds max(`feedDots`, the line's height).
    void PrintLine(int feedDots);
    void DrawRun(const TextLine::Run& run, int lineTop, int lineHeight);
    void DrawMark(const std::string& label);
    void DrawLabel(const std::string& label, int top, int height);
    Receipt Cut(bool partial, int feedDots);
    Receipt Finish(long long length);
    void DrawLimitMark(long long length);

    PaperSize size_;
    int margin_; // left of the printable width
    Paper paper_;
    GlyphCache glyphs_;
    const PrinterModel* model_ = nullptr; // the one the current event was applied to
    int inLineHeight_ = 0;                // the tallest picture in the line in progress
    // Page mode: `page_` holds the paper while paper_ is the page.
    Paper page_;
    bool inPage_ = false;
    long long standardY_ = 0; // the paper's position outside the page
    int usableHeight_;        // rows for the print; the rest is room for the limit's mark
    long long y_ = 0;         // the paper's position, in dots from the top of the receipt
    bool inked_ = false;      // anything printed or marked since the last cut
    TextLine line_;
};

// Horizontal and vertical motion units (GS P) in dots: 1 dot each unless set.
int AcrossDots(long long units, const Modes& modes);
int DownDots(long long units, const Modes& modes);
