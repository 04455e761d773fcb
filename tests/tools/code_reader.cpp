// SPDX-License-Identifier: MIT
#include "tests/tools/code_reader.h"

#include <ZXing/ReadBarcode.h>

std::vector<ReadCode> ReadCodes(const QImage& image, const std::string& formats) {
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(),
                                ZXing::ImageFormat::Lum, static_cast<int>(gray.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    hints.setReturnCodabarStartEnd(true);
    if (!formats.empty()) {
        hints.setFormats(ZXing::BarcodeFormatsFromString(formats));
    }
    std::vector<ReadCode> codes;
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
        if (result.isValid()) {
            const ZXing::ByteArray& bytes = result.bytes();
            codes.push_back(
                {ZXing::ToString(result.format()), std::string(bytes.begin(), bytes.end())});
        }
    }
    return codes;
}
