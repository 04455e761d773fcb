// SPDX-License-Identifier: MIT
#include "tools/virtual_printer/model/dot_image.h"

#include <algorithm>

DotImage BlankImage(int width, int height) {
    DotImage image;
    // Negative sizes become zero, which leaves bits empty.
    image.width = std::max(0, width);
    image.height = std::max(0, height);
    // bits holds Stride() bytes for each row, all zero.
    image.bits.assign(static_cast<size_t>(image.Stride()) * image.height, 0);
    return image;
}

void DotImage::Fill(int x0, int y0, int x1, int y1) {
    x0 = std::max(0, x0);
    y0 = std::max(0, y0);
    x1 = std::min(width, x1);
    y1 = std::min(height, y1);
    // Only the x range is checked; an empty y range just makes the row loop run zero times.
    if (x0 >= x1) {
        return;
    }
    const size_t stride = static_cast<size_t>(Stride());
    for (int y = y0; y < y1; ++y) {
        uint8_t* row = bits.data() + static_cast<size_t>(y) * stride;
        // Each byte covering x0..x1-1 gets a mask, the most significant bit being the leftmost
        // dot: x0=3, x1=13 gives 0x1F in byte 0 and 0xF8 in byte 1, which is dots 3 through 12.
        for (int byte = x0 / 8; byte <= (x1 - 1) / 8; ++byte) {
            const int from = std::max(x0 - byte * 8, 0);
            const int to = std::min(x1 - byte * 8, 8);
            row[byte] |= static_cast<uint8_t>((0xFFu >> from) & (0xFFu << (8 - to)));
        }
    }
}

DotImage RasterImage(std::string_view data, int bytesWide, int height) {
    // The data fills the rows in order: short data leaves the rest blank, and extra bytes are
    // ignored.
    DotImage image = BlankImage(bytesWide * 8, height);
    // copy_n, not memcpy: an image without rows has no storage, and memcpy may not be handed a
    // null pointer even for no bytes.
    std::copy_n(data.begin(), std::min(data.size(), image.bits.size()), image.bits.begin());
    return image;
}

DotImage ColumnImage(std::string_view data, int columns, int bytesHigh) {
    DotImage image = BlankImage(columns, bytesHigh * 8);
    const size_t stride = static_cast<size_t>(image.Stride());
    // The data runs column by column, with bytesHigh bytes from top to bottom in each column; a
    // shorter buffer fills only part of the image.
    const size_t count = std::min(data.size(), static_cast<size_t>(columns) * bytesHigh);
    for (size_t i = 0; i < count; ++i) {
        const auto byte = static_cast<uint8_t>(data[i]);
        if (byte == 0) {
            continue;
        }
        // For example, i=5 with bytesHigh=3 lands in column 1, from row 16 down.
        const size_t x = i / bytesHigh;
        const size_t top = (i % bytesHigh) * 8;
        // Each set bit of the data byte, from its most significant bit down, lights this column's
        // bit in one of eight rows.
        const auto bit = static_cast<uint8_t>(0x80 >> (x % 8));
        for (size_t dot = 0; dot < 8; ++dot) {
            if (byte & (0x80 >> dot)) {
                image.bits[(top + dot) * stride + x / 8] |= bit;
            }
        }
    }
    return image;
}

DotImage Scaled(const DotImage& image, int sx, int sy) {
    if (sx == 1 && sy == 1) {
        // A scale of one each way returns the image as it is.
        return image;
    }
    DotImage out = BlankImage(image.width * sx, image.height * sy);
    const size_t stride = static_cast<size_t>(out.Stride());
    for (int y = 0; y < image.height; ++y) {
        // Each source row goes to the first of its sy output rows; sx dots are set for each source
        // dot, and the finished row is then copied sy-1 times.
        uint8_t* row = out.bits.data() + static_cast<size_t>(y) * sy * stride;
        for (int x = 0; x < image.width; ++x) {
            if (image.Dot(x, y)) {
                for (int i = 0; i < sx; ++i) {
                    const int dx = x * sx + i;
                    row[dx / 8] |= static_cast<uint8_t>(0x80 >> (dx % 8));
                }
            }
        }
        for (int copy = 1; copy < sy; ++copy) {
            std::copy_n(row, stride, row + copy * stride);
        }
    }
    return out;
}

DotImage Turned(const DotImage& image, int quarters) {
    // Masking with 3 also brings negative counts into 0..3, so -1 becomes 3.
    quarters &= 3;
    if (quarters == 0) {
        return image;
    }
    const bool across = quarters != 2;
    // One or three quarter turns swap the width and the height.
    DotImage out =
        across ? BlankImage(image.height, image.width) : BlankImage(image.width, image.height);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (!image.Dot(x, y)) {
                continue;
            }
            if (quarters == 1) {
                // With y running down, one quarter turn is clockwise: the top-left dot (0,0) moves
                // to (height-1, 0), the top right.
                out.Set(image.height - 1 - y, x);
            } else if (quarters == 2) {
                out.Set(image.width - 1 - x, image.height - 1 - y);
            } else {
                out.Set(y, image.width - 1 - x);
            }
        }
    }
    return out;
}

bool HasInk(const DotImage& image) {
    // Any non-zero byte counts as ink.
    return std::any_of(image.bits.begin(), image.bits.end(), [](uint8_t b) { return b != 0; });
}
