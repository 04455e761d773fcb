// SPDX-License-Identifier: MIT
#include "tests/tools/receipt_raster.h"

#include "tools/virtual_printer/escpos/decoder.h"

// Stops at the first receipt a cut completes, ignoring what follows; with no cut the unfinished
// paper is returned, or a null QImage if nothing was drawn.
QImage DrawStream(const Bytes& stream, const PaperSize& paper) {
    ModelledRenderer renderer(ReceiptRenderer::kDefaultMaxHeight, paper);
    for (const Event& event : DecodeStream(stream)) {
        if (std::optional<Receipt> receipt = renderer.Apply(event)) {
            return receipt->image;
        }
    }
    std::optional<Receipt> rest = renderer.TakeUnfinished();
    return rest ? rest->image : QImage();
}

// Points outside the image count as no ink, so callers may probe past its edges; a pixel is ink
// when its grey is below 128.
bool Ink(const QImage& image, int x, int y) {
    return x >= 0 && y >= 0 && x < image.width() && y < image.height() &&
           qGray(image.pixel(x, y)) < 128;
}

InkBox InkIn(const QImage& image, int x0, int y0, int x1, int y1) {
    x1 = x1 < 0 ? image.width() : std::min(x1, image.width());
    y1 = y1 < 0 ? image.height() : std::min(y1, image.height());
    // Starts inverted, so with no ink found right stays -1, below left, and Empty() is true.
    InkBox box{x1, y1, -1, -1};
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (Ink(image, x, y)) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
        }
    }
    return box;
}

int InkCount(const QImage& image, int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            count += Ink(image, x, y);
        }
    }
    return count;
}

std::vector<std::pair<int, int>> InkRuns(const QImage& image, int y) {
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < image.width(); ++x) {
        if (!Ink(image, x, y)) {
            continue;
        }
        // A new run starts unless the last one ended at x - 1: ink at 3, 4, 5 and 9 gives {3, 5}
        // and {9, 9}.
        if (runs.empty() || runs.back().second != x - 1) {
            runs.push_back({x, x});
        }
        runs.back().second = x;
    }
    return runs;
}

bool ShowsGlyph(const QImage& image, int x, int y, const Glyph& glyph) {
    for (int row = 0; row < glyph.height; ++row) {
        for (int column = 0; column < glyph.width; ++column) {
            // Rows are 64-bit words, one tile per 64 columns, leftmost dot in the top bit: column
            // 70 is tile 1, bit 57.
            const Bitmap& tile = glyph.tiles[static_cast<size_t>(column / 64)];
            const bool dot = (tile.rows[static_cast<size_t>(row)] >> (63 - column % 64) & 1) != 0;
            // A mismatch either way fails, so a missing dot and stray ink inside the glyph's area
            // both count.
            if (dot != Ink(image, x + column, y + row)) {
                return false;
            }
        }
    }
    return true;
}
