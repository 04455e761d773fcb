// SPDX-License-Identifier: MIT
// 2D symbols from libzint: GS ( k QR code and PDF417 from their stored settings and data, and
// ESC Z with the symbol GS Z chose, drawn module by module at the dots the settings ask for.
#include "tools/virtual_printer/render/graphics.h"
#include "tools/virtual_printer/render/zint_symbol.h"

#include <zint.h>

#include <algorithm>

namespace {

Graphic Drawn(ZintSymbol& symbol, std::string_view data, const char* name, int moduleWidth,
              int rowHeight) {
    if (data.empty()) {
        return {{}, false, std::string(name) + " not printed: no data stored"};
    }
    if (const std::string error = symbol.Encode(data); !error.empty()) {
        return {{}, false, std::string(name) + " not printed: " + error};
    }
    return {symbol.Draw(moduleWidth, rowHeight), false, {}};
}

// level 0-3 (L, M, Q, H); version 0 for the smallest that holds the data.
Graphic Qr(std::string_view data, int model, int level, int module, int version) {
    ZintSymbol symbol(model == 3 ? BARCODE_MICROQR : BARCODE_QRCODE);
    symbol.Get().option_1 = level + 1;
    symbol.Get().option_2 = version;
    return Drawn(symbol, data, model == 3 ? "Micro QR code" : "QR code", module, module);
}

Graphic Pdf417(std::string_view data, const SymbolSettings& s) {
    ZintSymbol symbol(s.pdfTruncated ? BARCODE_PDF417COMP : BARCODE_PDF417);
    symbol.Get().option_1 = s.pdfRatio ? -1 : s.pdfLevel; // -1: libzint's level for the size
    symbol.Get().option_2 = s.pdfColumns;
    symbol.Get().option_3 = s.pdfRows;
    return Drawn(symbol, data, "PDF417", s.pdfModule, s.pdfModule * s.pdfRowHeight);
}

// ESC Z m n k: for a QR code m is the version, n the level (L M Q H, or 0-3), k the module.
int LevelOf(unsigned n) {
    switch (n) {
    case 'M':
    case 1:
        return 1;
    case 'Q':
    case 2:
        return 2;
    case 'H':
    case 3:
        return 3;
    default:
        return 0;
    }
}

Graphic Code2d(const Event& e, const SymbolSettings& s) {
    const int m = static_cast<int>(e.Param(2));
    const int n = static_cast<int>(e.Param(3));
    const int k = std::clamp(static_cast<int>(e.Param(4)), 1, 16);
    switch (s.code2dType) {
    case 0: {
        SymbolSettings pdf = s;
        pdf.pdfColumns = std::min(m, 30);
        pdf.pdfRatio = false;
        pdf.pdfLevel = std::min(n, 8);
        pdf.pdfRowHeight = std::clamp(k, 2, 8);
        return Pdf417(e.Data(), pdf);
    }
    case 1: {
        ZintSymbol symbol(BARCODE_DATAMATRIX);
        return Drawn(symbol, e.Data(), "DataMatrix", k, k);
    }
    default:
        return Qr(e.Data(), 2, LevelOf(static_cast<unsigned>(n)), k, std::min(m, 40));
    }
}

} // namespace

std::optional<Graphic> SymbolOf(const Event& e, const SymbolSettings& s) {
    switch (e.kind) {
    case Kind::QrPrint:
        return Qr(s.qrData, s.qrModel, s.qrLevel, s.qrModule, 0);
    case Kind::Pdf417Print:
        return Pdf417(s.pdfData, s);
    case Kind::Code2dPrint:
        return Code2d(e, s);
    default:
        return std::nullopt;
    }
}
