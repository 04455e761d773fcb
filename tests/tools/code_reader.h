// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>

#include <string>
#include <vector>

// The barcodes and 2D symbols that zxing-cpp (written by no one here) finds in a preview.
struct ReadCode {
    std::string format; // zxing's name: "Code128", "QRCode", "EAN-13", ...
    std::string bytes;  // the content as the symbol carries it (GS between GS1 fields)
};
// `formats` names zxing's formats separated by '|' ("Code128|QRCode"); empty for any.
std::vector<ReadCode> ReadCodes(const QImage& image, const std::string& formats = {});
