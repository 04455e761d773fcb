// SPDX-License-Identifier: MIT
#include "tests/tools/code_reader.h"

#include <ZXing/ReadBarcode.h>

namespace {

constexpr int kBlankRowsBetween = 6; // rows without ink that separate two bands
constexpr int kMargin = 16;          // white added around a band

bool BlankRow(const QImage& gray, int y) {
    const uchar* row = gray.constScanLine(y);
    for (int x = 0; x < gray.width(); ++x) {
        if (row[x] < 128) {
            return false;
        }
    }
    return true;
}

// The receipt's bands of ink, [top, bottom), each with a white margin of its own.
std::vector<QImage> Bands(const QImage& gray) {
    std::vector<QImage> bands;
    int top = -1;
    int blank = 0;
    for (int y = 0; y <= gray.height(); ++y) {
        const bool ink = y < gray.height() && !BlankRow(gray, y);
        if (ink) {
            top = top < 0 ? y : top;
            blank = 0;
        } else if (top >= 0 && (++blank >= kBlankRowsBetween || y == gray.height())) {
            const int bottom = y - blank + 1;
            QImage band(gray.width() + 2 * kMargin, bottom - top + 2 * kMargin,
                        QImage::Format_Grayscale8);
            band.fill(255);
            for (int row = top; row < bottom; ++row) {
                std::copy_n(gray.constScanLine(row), gray.width(),
                            band.scanLine(row - top + kMargin) + kMargin);
            }
            bands.push_back(band);
            top = -1;
        }
    }
    return bands;
}

} // namespace

// zxing-cpp 1.4 can stop on an assertion when it merges the lines of two linear symbols of a
// whole receipt, so each band of the receipt is read on its own.
std::vector<ReadCode> ReadCodes(const QImage& image, const std::string& formats) {
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    hints.setReturnCodabarStartEnd(true);
    if (!formats.empty()) {
        hints.setFormats(ZXing::BarcodeFormatsFromString(formats));
    }
    std::vector<ReadCode> codes;
    for (const QImage& band : Bands(image.convertToFormat(QImage::Format_Grayscale8))) {
        const ZXing::ImageView view(band.constBits(), band.width(), band.height(),
                                    ZXing::ImageFormat::Lum, static_cast<int>(band.bytesPerLine()));
        for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
            if (result.isValid()) {
                const ZXing::ByteArray& bytes = result.bytes();
                codes.push_back(
                    {ZXing::ToString(result.format()), std::string(bytes.begin(), bytes.end())});
            }
        }
    }
    return codes;
}
