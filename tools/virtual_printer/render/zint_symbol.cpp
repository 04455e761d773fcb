// SPDX-License-Identifier: MIT
#include "tools/virtual_printer/render/zint_symbol.h"

#include <zint.h>

#include <algorithm>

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
    if (status >= ZINT_ERROR) {
        std::string reason = symbol_->errtxt;
        // "Error 806: Invalid check digit '3', expecting '1'" -> "invalid check digit ..."
        if (const size_t colon = reason.find(": "); colon != std::string::npos) {
            reason = reason.substr(colon + 2);
        }
        if (!reason.empty()) {
            reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
        }
        return reason.empty() ? "libzint cannot encode it" : reason;
    }
    return {};
}

DotImage ZintSymbol::Draw(int moduleWidth, int rowHeight) const {
    const int rows = std::max(symbol_->rows, 0);
    const int columns = std::max(symbol_->width, 0);
    DotImage image = BlankImage(columns * moduleWidth, rows * rowHeight);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const unsigned char byte = symbol_->encoded_data[row][column >> 3];
            if ((byte >> (column & 7)) & 1) {
                image.Fill(column * moduleWidth, row * rowHeight, (column + 1) * moduleWidth,
                           (row + 1) * rowHeight);
            }
        }
    }
    return image;
}

std::string ZintSymbol::Text() const {
    return reinterpret_cast<const char*>(symbol_->text);
}
