// SPDX-License-Identifier: MIT
#include "tools/virtual_printer/render/glyph_cache.h"

#include "tools/virtual_printer/escpos/cp437.h"

#include <QFont>
#include <QPainter>

#include <algorithm>

namespace {

// The box the font is drawn into before it is scaled to a cell: font A's 12 x 24 dots.
constexpr int kGlyphWidth = 12;
constexpr int kGlyphHeight = 24;

QFont GlyphFont(bool bold) {
    QFont font;
    font.setFamilies({"DejaVu Sans Mono", "Liberation Mono"});
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(20);
    font.setBold(bold);
    return font;
}

QString CharacterOf(unsigned char code) {
    if (code < 0x80) {
        return QString(QChar(code));
    }
    return QString(QChar(kCp437High[code - 0x80]));
}

Bitmap Draw(unsigned char code, int width, int height, bool bold) {
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(255);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        painter.setPen(Qt::black);
        painter.setFont(GlyphFont(bold));
        painter.scale(width / double(kGlyphWidth), height / double(kGlyphHeight));
        painter.drawText(QRect(0, 0, kGlyphWidth, kGlyphHeight), Qt::AlignCenter,
                         CharacterOf(code));
    }
    Bitmap bitmap{width, height, std::vector<uint64_t>(static_cast<size_t>(height))};
    for (int y = 0; y < height; ++y) {
        const uchar* line = image.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            if (line[x] < 128) {
                bitmap.rows[static_cast<size_t>(y)] |= uint64_t{1} << (63 - x);
            }
        }
    }
    return bitmap;
}

} // namespace

const Bitmap& GlyphCache::Get(unsigned char code, int width, int height, bool bold) {
    width = std::clamp(width, 1, 64);
    height = std::clamp(height, 1, 64);
    const uint32_t key = static_cast<uint32_t>(width) << 16 | static_cast<uint32_t>(height) << 9 |
                         (bold ? 1u : 0u) << 8 | code;
    auto found = glyphs_.find(key);
    if (found == glyphs_.end()) {
        found = glyphs_.emplace(key, Draw(code, width, height, bold)).first;
    }
    return found->second;
}
