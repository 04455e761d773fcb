// SPDX-License-Identifier: MIT
#include "tests/tools/graphics_test_support.h"

#include <gtest/gtest.h>

// Each int becomes one char, so values 0 to 255 give the bytes, e.g. B({0x1B, 'a', 1}) is three
// bytes.
Bytes B(std::initializer_list<int> bytes) {
    Bytes out;
    for (const int b : bytes) {
        out.push_back(static_cast<char>(b));
    }
    return out;
}

Bytes GsParen(char letter, const Bytes& body) {
    // The length goes little-endian as pL pH: a 300-byte body gives 0x2C, 0x01.
    return B({0x1D, '(', letter, static_cast<int>(body.size() & 0xFF),
              static_cast<int>(body.size() >> 8)}) +
           body;
}

std::vector<Receipt> RenderAll(const Bytes& stream, int maxHeight) {
    // A fresh renderer per call, so no state carries between streams; Apply returns a receipt at
    // each cut, and TakeUnfinished adds what follows the last.
    ModelledRenderer renderer(maxHeight);
    std::vector<Receipt> receipts;
    for (const Event& event : DecodeStream(stream)) {
        if (std::optional<Receipt> receipt = renderer.Apply(event)) {
            receipts.push_back(std::move(*receipt));
        }
    }
    if (std::optional<Receipt> rest = renderer.TakeUnfinished()) {
        receipts.push_back(std::move(*rest));
    }
    return receipts;
}

QImage RenderOne(const Bytes& stream) {
    std::vector<Receipt> receipts = RenderAll(stream);
    EXPECT_EQ(receipts.size(), 1u);
    // A wrong count fails the test but goes on, returning the first receipt or a null image, which
    // shows no ink.
    return receipts.empty() ? QImage() : receipts[0].image;
}

bool InkAt(const QImage& image, int x, int y) {
    // Coordinates outside the image count as no ink, so Art may look past an edge; a dot is ink
    // when its grey is below 128.
    return x >= 0 && y >= 0 && x < image.width() && y < image.height() &&
           qGray(image.pixel(x, y)) < 128;
}

InkBox InkBounds(const QImage& image) {
    // Starts inverted so that the first ink dot sets all four sides; a right side still at -1
    // means no ink, giving the default box of width 0.
    InkBox box{image.width(), image.height(), -1, -1};
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (InkAt(image, x, y)) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
        }
    }
    return box.right < 0 ? InkBox{} : box;
}

int InkCount(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += InkAt(image, x, y);
        }
    }
    return count;
}

std::vector<std::string> Art(const QImage& image, int x, int y, int width, int height) {
    std::vector<std::string> rows;
    for (int row = 0; row < height; ++row) {
        std::string line;
        for (int column = 0; column < width; ++column) {
            line += InkAt(image, x + column, y + row) ? '#' : '.';
        }
        rows.push_back(line);
    }
    return rows;
}

// Each dot repeats sx times and each row sy times: ".#" with sx 2, sy 3 becomes "..##" three
// times.
std::vector<std::string> Enlarged(const std::vector<std::string>& art, int sx, int sy) {
    std::vector<std::string> out;
    for (const std::string& row : art) {
        std::string wide;
        for (const char dot : row) {
            wide += std::string(static_cast<size_t>(sx), dot);
        }
        for (int i = 0; i < sy; ++i) {
            out.push_back(wide);
        }
    }
    return out;
}
