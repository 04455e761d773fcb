// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>

#include <cstdint>
#include <vector>

// A character's dots, one row a word: the leftmost dot in the most significant bit, so a
// bitmap is at most 64 dots wide.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<uint64_t> rows;
};

// The paper widths the printer takes: the paper's width and the width a line prints in, in
// dots at 203 dpi. The first is the default.
struct PaperSize {
    int millimetres;
    int paperDots;
    int printDots;
};
inline constexpr PaperSize kPaperSizes[] = {{80, 640, 576}, {58, 464, 384}};
inline constexpr int kDotsPerInch = 203;

// A strip of receipt paper as dots, kWidth wide, that grows downwards as it is printed on, up
// to a fixed number of rows: it never holds more than kWidth / 8 * maxRows bytes. Dots outside
// the strip (left, right, below the last row) are dropped. A row is kWords words, the leftmost
// dot of each word in its most significant bit, so that a character is two word operations a
// row and a row becomes an image line by swapping bytes.
class Paper {
public:
    static constexpr int kWidth = 640; // 80 mm at 203 dpi: the widest paper
    static constexpr int kWords = kWidth / 64;

    // Paper `width` dots wide (at most kWidth); its images are that wide.
    explicit Paper(int maxRows, int width = kWidth);
    int MaxRows() const { return maxRows_; }
    int Width() const { return width_; }
    // ORs the bitmap's ink onto the paper with its top left corner at (x, top).
    void Stamp(const Bitmap& bitmap, int x, int top);
    // Inks every `step`th dot of rows [top, top + height) between x0 and x1, starting at x0
    // (step 1: a solid bar), shifted by `phase` on odd rows (for a dotted tint).
    void Fill(int x0, int x1, int top, int height, int step = 1, int phase = 0);
    // Removes the ink where the bitmap has ink (white on black).
    void Punch(const Bitmap& bitmap, int x, int top);
    // Removes the ink of a rectangle.
    void Erase(int x0, int x1, int top, int height);
    // Black on white, 1 bit a dot, Width() wide, the first `rows` rows (at most MaxRows()).
    QImage ToImage(int rows) const;
    // Blank paper again; the memory is kept for the next receipt.
    void Clear();
    // Bytes held for the dots.
    size_t Capacity() const { return words_.capacity() * sizeof(uint64_t); }

private:
    // Makes rows [0, rows) exist; false if that is beyond MaxRows().
    bool Reach(int rows);
    uint64_t* Row(int y) { return words_.data() + static_cast<size_t>(y) * kWords; }
    // Applies `change(word, mask)` to the words of row y over dots [x0, x1), where mask has the
    // bits of those dots.
    template <typename Change> void OverRange(int y, int x0, int x1, Change change);

    std::vector<uint64_t> words_;
    int rows_ = 0;
    int maxRows_;
    int width_;
};
