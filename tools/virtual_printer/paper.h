#pragma once

#include <QImage>

#include <cstdint>
#include <vector>

// A character's dots: 1 where it has ink, row by row.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> ink;
};

// A strip of receipt paper as dots, kWidth wide, that grows downwards as it is printed on, up
// to a fixed number of rows: it never holds more than kWidth * maxRows bytes. Dots outside the
// strip (left, right, below the last row) are dropped.
class Paper {
public:
    static constexpr int kWidth = 640; // 80 mm at 203 dpi

    explicit Paper(int maxRows);
    int MaxRows() const { return maxRows_; }
    // ORs the bitmap's ink onto the paper with its top left corner at (x, top).
    void Stamp(const Bitmap& bitmap, int x, int top);
    // Inks every `step`th dot of rows [top, top + height) between x0 and x1, starting at x0
    // (step 1: a solid bar), shifted by `phase` on odd rows (for a dotted tint).
    void Fill(int x0, int x1, int top, int height, int step = 1, int phase = 0);
    // Removes the ink of a rectangle.
    void Erase(int x0, int x1, int top, int height);
    // Black on white, 1 bit a dot, the first `rows` rows (at most MaxRows()).
    QImage ToImage(int rows) const;
    // Blank paper again; the memory is kept for the next receipt.
    void Clear();
    // Bytes held for the dots.
    size_t Capacity() const { return dots_.capacity(); }

private:
    // Makes rows [0, rows) exist; false if that is beyond MaxRows().
    bool Reach(int rows);
    uint8_t* Row(int y) { return dots_.data() + static_cast<size_t>(y) * kWidth; }

    std::vector<uint8_t> dots_;
    int rows_ = 0;
    int maxRows_;
};
