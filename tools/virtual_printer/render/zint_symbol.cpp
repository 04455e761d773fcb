// SPDX-License-Identifier: MIT
#include "tools/virtual_printer/render/zint_symbol.h"

#include <zint.h>

#include <algorithm>

// DATA_MODE passes the bytes to libzint as they are, with no character set conversion. show_hrt
// asks for the readable text that Text() returns.
ZintSymbol::ZintSymbol(int symbology) : symbol_(ZBarcode_Create()) {
    symbol_->symbology = symbology;
    symbol_->input_mode = DATA_MODE;
    symbol_->show_hrt = 1;
}

ZintSymbol::~ZintSymbol() {
    ZBarcode_Delete(symbol_);
}

std::string ZintSymbol::Encode(std::string_view data) {
    const int status = ZBarcode_Encode(symbol_, reinterpret_cast<const unsigned char*>(data.data()),
                                       static_cast<int>(data.size()));
    // Statuses below ZINT_ERROR are warnings, and the symbol counts as encoded.
    if (status >= ZINT_ERROR) {
        std::string reason = symbol_->errtxt;
        // "Error 806: Invalid check digit '3', expecting '1'" -> "invalid check digit ..."
        if (const size_t colon = reason.find(": "); colon != std::string::npos) {
            reason = reason.substr(colon + 2);
        }
        // The reason is lowercased at its start, so it reads on inside a longer message.
        if (!reason.empty()) {
            reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
        }
        // A failure never returns "", because "" means success to callers.
        return reason.empty() ? "libzint cannot encode it" : reason;
    }
    return {};
}

// A negative or unset size counts as 0 modules.
int ZintSymbol::Width(int moduleWidth) const {
    return std::max(symbol_->width, 0) * moduleWidth;
}

int ZintSymbol::Height(int rowHeight) const {
    return std::max(symbol_->rows, 0) * rowHeight;
}

void ZintSymbol::DrawInto(DotImage& image, int left, int top, int moduleWidth,
                          int rowHeight) const {
    for (int row = 0; row < symbol_->rows; ++row) {
        for (int column = 0; column < symbol_->width;) {
            // A bar: the run of set modules from here.
            int end = column;
            // Each row holds its modules as bits, eight to a byte, lowest bit first: module 10 is
            // bit 2 of byte 1.
            while (end < symbol_->width &&
                   (symbol_->encoded_data[row][end >> 3] >> (end & 7) & 1)) {
                ++end;
            }
            if (end > column) {
                // Modules [column, end) become one rectangle. With moduleWidth 3, modules 2..5
                // cover x from left + 6 to left + 15.
                image.Fill(left + column * moduleWidth, top + row * rowHeight,
                           left + end * moduleWidth, top + (row + 1) * rowHeight);
            }
            // `end` is a clear module or the row's end, so the scan goes on past it.
            column = end + 1;
        }
    }
}

DotImage ZintSymbol::Draw(int moduleWidth, int rowHeight) const {
    // The image is exactly the modules' size, with nothing added around them.
    DotImage image = BlankImage(Width(moduleWidth), Height(rowHeight));
    DrawInto(image, 0, 0, moduleWidth, rowHeight);
    return image;
}

std::string ZintSymbol::Text() const {
    return reinterpret_cast<const char*>(symbol_->text);
}
