/*
 * Holds a receipt as one byte per dot (0 blank, 1 inked), kWidth bytes a row, with rows added on
 * demand up to the limit given at construction. Stamp, Fill and Erase each clip to the width and
 * the row limit, and drawing past that limit is dropped. ToImage packs the dots into a one-bit
 * image, black for 1, and Clear drops every row.
 */
#include "tools/virtual_printer/paper.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Eight dots of 0 or 1 as one byte, the first dot in the most significant bit: one multiply
// gathers the eight low bits into the top byte (no two products meet there, so nothing carries).
static_assert(std::endian::native == std::endian::little, "PackEight reads dots little-endian");

// Needs each of the eight bytes to be 0 or 1. For example, dots 1,0,0,0,0,0,0,1 give 0x81.
uchar PackEight(const uint8_t* dots) {
    uint64_t eight = 0;
    std::memcpy(&eight, dots, sizeof eight);
    return static_cast<uchar>((eight * 0x8040201008040201ull) >> 56);
}

} // namespace

// A limit of 0 or less still allows one row.
Paper::Paper(int maxRows) : maxRows_(std::max(1, maxRows)) {}

// Returns false beyond the limit and leaves the paper as it was; it never shrinks.
bool Paper::Reach(int rows) {
    if (rows > maxRows_) {
        return false;
    }
    if (rows > rows_) {
        // Grows geometrically (at most to the limit) so that a long receipt is copied a few times.
        const size_t wanted = static_cast<size_t>(rows) * kWidth;
        if (wanted > dots_.capacity()) {
            const size_t most = static_cast<size_t>(maxRows_) * kWidth;
            // Doubles the capacity but never reserves past maxRows_ rows.
            dots_.reserve(std::min(most, std::max(wanted, dots_.capacity() * 2)));
        }
        dots_.resize(wanted, 0);
        rows_ = rows;
    }
    return true;
}

void Paper::Stamp(const Bitmap& bitmap, int x, int top) {
    const int x0 = std::max(0, x);
    const int x1 = std::min(kWidth, x + bitmap.width);
    const int y1 = std::min(maxRows_, top + bitmap.height);
    // A bitmap starting above row 0 is dropped whole rather than clipped at the top.
    if (x0 >= x1 || top >= y1 || top < 0 || !Reach(y1)) {
        return;
    }
    const int count = x1 - x0;
    for (int y = top; y < y1; ++y) {
        const uint8_t* from =
            bitmap.ink.data() + static_cast<size_t>(y - top) * bitmap.width + (x0 - x);
        uint8_t* to = Row(y) + x0;
        for (int i = 0; i < count; ++i) {
            // ORed, so ink already on the paper stays.
            to[i] |= from[i];
        }
    }
}

void Paper::Fill(int x0, int x1, int top, int height, int step, int phase) {
    x0 = std::max(0, x0);
    x1 = std::min(kWidth, x1);
    const int y1 = std::min(maxRows_, top + height);
    if (x0 >= x1 || top >= y1 || top < 0 || !Reach(y1)) {
        return;
    }
    for (int y = top; y < y1; ++y) {
        // Odd rows start `phase` dots later, which gives a staggered pattern; a step of 0 or less
        // counts as 1.
        const int start = x0 + ((y - top) % 2 == 1 ? phase : 0);
        for (int x = start; x < x1; x += std::max(1, step)) {
            Row(y)[x] = 1;
        }
    }
}

void Paper::Erase(int x0, int x1, int top, int height) {
    x0 = std::max(0, x0);
    x1 = std::min(kWidth, x1);
    // Only rows already reached are cleared; erasing never grows the paper.
    const int y1 = std::min(rows_, top + height);
    for (int y = std::max(0, top); y < y1 && x0 < x1; ++y) {
        std::fill(Row(y) + x0, Row(y) + x1, 0);
    }
}

QImage Paper::ToImage(int rows) const {
    // Rows past those drawn stay white.
    rows = std::clamp(rows, 1, maxRows_);
    QImage image(kWidth, rows, QImage::Format_Mono);
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    image.fill(0);
    const int filled = std::min(rows, rows_);
    for (int y = 0; y < filled; ++y) {
        const uint8_t* dots = dots_.data() + static_cast<size_t>(y) * kWidth;
        uchar* line = image.scanLine(y);
        for (int x = 0; x < kWidth; x += 8) {
            line[x / 8] = PackEight(dots + x);
        }
    }
    return image;
}

void Paper::Clear() {
    dots_.clear();
    rows_ = 0;
}
