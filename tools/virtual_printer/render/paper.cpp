// SPDX-License-Identifier: MIT
#include "tools/virtual_printer/render/paper.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr uint64_t kAllDots = ~uint64_t{0};

// The bits of dots [from, to) of a word (0 <= from < to <= 64), dot 0 in the top bit.
uint64_t DotsMask(int from, int to) {
    const uint64_t head = from == 0 ? kAllDots : kAllDots >> from;
    const uint64_t tail = to == 64 ? kAllDots : ~(kAllDots >> to);
    return head & tail;
}

// The dots of a word that are `step` apart starting at dot `first` (mod step); `step`
// divides 64, so the pattern is the same in every word.
uint64_t Pattern(int step, int first) {
    if (step == 1) {
        return kAllDots;
    }
    uint64_t pattern = 0;
    for (int dot = ((first % step) + step) % step; dot < 64; dot += step) {
        pattern |= uint64_t{1} << (63 - dot);
    }
    return pattern;
}

} // namespace

Paper::Paper(int maxRows, int width)
    : maxRows_(std::max(1, maxRows)), width_(std::clamp(width, 64, kWidth)) {}

bool Paper::Reach(int rows) {
    if (rows > maxRows_) {
        return false;
    }
    if (rows > rows_) {
        // Grows geometrically (at most to the limit) so that a long receipt is copied a few times.
        const size_t wanted = static_cast<size_t>(rows) * kWords;
        if (wanted > words_.capacity()) {
            const size_t most = static_cast<size_t>(maxRows_) * kWords;
            words_.reserve(std::min(most, std::max(wanted, words_.capacity() * 2)));
        }
        words_.resize(wanted, 0);
        rows_ = rows;
    }
    return true;
}

template <typename Change> void Paper::OverRange(int y, int x0, int x1, Change change) {
    uint64_t* row = Row(y);
    for (int word = x0 / 64; word <= (x1 - 1) / 64; ++word) {
        const int from = std::max(x0 - word * 64, 0);
        const int to = std::min(x1 - word * 64, 64);
        change(row[word], DotsMask(from, to));
    }
}

void Paper::Stamp(const Bitmap& bitmap, int x, int top) {
    const int y1 = std::min(maxRows_, top + bitmap.height);
    if (x >= kWidth || x + bitmap.width <= 0 || top >= y1 || top < 0 || !Reach(y1)) {
        return;
    }
    const int word = x >= 0 ? x / 64 : -1;
    const int shift = x >= 0 ? x % 64 : 64 + x; // a bitmap left of the paper: only its right part
    for (int y = top; y < y1; ++y) {
        const uint64_t dots = bitmap.rows[static_cast<size_t>(y - top)];
        uint64_t* row = Row(y);
        if (word >= 0) {
            row[word] |= dots >> shift;
        }
        if (shift != 0 && word + 1 < kWords) {
            row[word + 1] |= dots << (64 - shift);
        }
    }
}

void Paper::Punch(const Bitmap& bitmap, int x, int top) {
    const int y1 = std::min(rows_, top + bitmap.height);
    for (int y = std::max(0, top); y < y1; ++y) {
        const uint64_t dots = bitmap.rows[static_cast<size_t>(y - top)];
        for (int dot = 0; dot < bitmap.width; ++dot) {
            const int at = x + dot;
            if ((dots >> (63 - dot) & 1) != 0 && at >= 0 && at < kWidth) {
                Row(y)[at / 64] &= ~(uint64_t{1} << (63 - at % 64));
            }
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
    step = std::clamp(step, 1, 64);
    // The patterns of even and odd rows.
    const uint64_t patterns[2] = {Pattern(step, x0), Pattern(step, x0 + phase)};
    for (int y = top; y < y1; ++y) {
        const int first = x0 + ((y - top) % 2 == 1 ? phase : 0);
        if (64 % step == 0) {
            const uint64_t pattern = patterns[(y - top) % 2];
            OverRange(y, first, x1,
                      [pattern](uint64_t& word, uint64_t mask) { word |= mask & pattern; });
            continue;
        }
        for (int x = first; x < x1; x += step) { // a step that does not divide a word
            Row(y)[x / 64] |= uint64_t{1} << (63 - x % 64);
        }
    }
}

void Paper::Erase(int x0, int x1, int top, int height) {
    x0 = std::max(0, x0);
    x1 = std::min(kWidth, x1);
    const int y1 = std::min(rows_, top + height);
    for (int y = std::max(0, top); y < y1 && x0 < x1; ++y) {
        OverRange(y, x0, x1, [](uint64_t& word, uint64_t mask) { word &= ~mask; });
    }
}

QImage Paper::ToImage(int rows) const {
    static_assert(std::endian::native == std::endian::little, "rows are written byte-swapped");
    rows = std::clamp(rows, 1, maxRows_);
    QImage image(width_, rows, QImage::Format_Mono);
    if (image.isNull()) {
        return image; // out of memory: the caller reports a preview that cannot be made
    }
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    image.fill(0);
    const int filled = std::min(rows, rows_);
    for (int y = 0; y < filled; ++y) {
        const uint64_t* row = words_.data() + static_cast<size_t>(y) * kWords;
        uchar* line = image.scanLine(y);
        const int lineBytes = (width_ + 7) / 8;
        for (int word = 0; word * 8 < lineBytes; ++word) {
            const uint64_t bytes = __builtin_bswap64(row[word]); // the leftmost dot first
            std::memcpy(line + word * 8, &bytes,
                        static_cast<size_t>(std::min(8, lineBytes - word * 8)));
        }
    }
    return image;
}

void Paper::Clear() {
    words_.clear();
    rows_ = 0;
}
