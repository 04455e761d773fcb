// SPDX-License-Identifier: MIT
// GS k barcodes from libzint, drawn module by module at GS w dots a module and GS h dots high,
// with the readable text (GS H, GS f) above, below or both.
#include "tools/virtual_printer/escpos/barcode_data.h"
#include "tools/virtual_printer/render/graphics.h"
#include "tools/virtual_printer/render/zint_symbol.h"

#include <zint.h>

#include <algorithm>

namespace {

constexpr int kTextGap = 2; // dots between the bars and their text

int ZintSymbology(Symbology symbology) {
    switch (symbology) {
    case Symbology::UpcA:
        return BARCODE_UPCA;
    case Symbology::UpcE:
        return BARCODE_UPCE;
    case Symbology::Ean13:
    case Symbology::Ean8:
        return BARCODE_EANX;
    case Symbology::Code39:
        return BARCODE_CODE39;
    case Symbology::Itf:
        return BARCODE_C25INTER;
    case Symbology::Codabar:
        return BARCODE_CODABAR;
    case Symbology::Code93:
        return BARCODE_CODE93;
    case Symbology::Gs1_128:
        return BARCODE_GS1_128;
    case Symbology::DataBarOmni:
    case Symbology::DataBarTruncated:
        return BARCODE_DBAR_OMN;
    case Symbology::DataBarLimited:
        return BARCODE_DBAR_LTD;
    case Symbology::DataBarExpanded:
        return BARCODE_DBAR_EXP;
    default:
        return BARCODE_CODE128;
    }
}

// libzint's GS1 input: "[01]09501101530003[10]AB".
std::string Bracketed(const BarcodeContent& content) {
    std::string text;
    for (const auto& [ai, value] : content.gs1Fields) {
        text += "[" + ai + "]" + value;
    }
    return text;
}

// UPC-E given in its UPC-A form (11 digits, or 12 with the check digit): the number system and
// the six digits that zero suppression leaves, or "" where the code has no UPC-E form.
std::string SuppressZeros(const std::string& upcA) {
    if ((upcA.size() != 11 && upcA.size() != 12) || (upcA[0] != '0' && upcA[0] != '1') ||
        upcA.find_first_not_of("0123456789") != std::string::npos) {
        return {};
    }
    const std::string maker = upcA.substr(1, 5);
    const std::string item = upcA.substr(6, 5);
    const std::string system = upcA.substr(0, 1);
    if (maker.substr(3) == "00" && maker[2] <= '2' && item.substr(0, 2) == "00") {
        return system + maker.substr(0, 2) + item.substr(2) + maker[2];
    }
    if (maker.substr(3) == "00" && item.substr(0, 3) == "000") {
        return system + maker.substr(0, 3) + item.substr(3) + "3";
    }
    if (maker[4] == '0' && item.substr(0, 4) == "0000") {
        return system + maker.substr(0, 4) + item[4] + "4";
    }
    if (item.substr(0, 4) == "0000" && item[4] >= '5') {
        return system + maker + item[4];
    }
    return {};
}

// The content libzint encodes, and with which symbology.
struct ZintInput {
    int symbology;
    std::string data;
    bool gs1;
};

ZintInput InputOf(Symbology symbology, const BarcodeContent& content) {
    if (symbology == Symbology::Code128 && content.gs1) {
        // FNC1 first: a GS1-128 symbol, its fields as the GS1 reading of the data.
        std::string fields;
        for (const char c : content.text) {
            fields += c == 0x1D ? std::string("{1") : std::string(1, c);
        }
        const BarcodeContent gs1 = ContentOf(Symbology::Gs1_128, fields);
        return {BARCODE_GS1_128, Bracketed(gs1), true};
    }
    if (!content.gs1Fields.empty()) {
        return {ZintSymbology(symbology), Bracketed(content), true};
    }
    if (symbology == Symbology::UpcE && content.text.size() > 8) {
        const std::string shortForm = SuppressZeros(content.text);
        return {BARCODE_UPCE, shortForm.empty() ? content.text : shortForm, false};
    }
    return {ZintSymbology(symbology), content.text, false};
}

// What GS H asks for: readable text above (bit 0) and below (bit 1).
struct TextPlace {
    bool above, below;
};

Graphic WithText(const ZintSymbol& symbol, int module, int rowHeight, const std::string& text,
                 TextPlace place, bool fontB, GlyphCache& glyphs) {
    const int cellWidth = fontB ? 9 : 12;
    const int cellHeight = fontB ? 17 : 24;
    const int textWidth = static_cast<int>(text.size()) * cellWidth;
    const int band = cellHeight + kTextGap;
    const int barsWidth = symbol.Width(module);
    const int barsHeight = symbol.Height(rowHeight);
    const int width = std::max(barsWidth, textWidth);
    const int top = place.above ? band : 0;
    DotImage image = BlankImage(width, top + barsHeight + (place.below ? band : 0));
    symbol.DrawInto(image, (width - barsWidth) / 2, top, module, rowHeight);
    const int textLeft = (width - textWidth) / 2;
    if (place.above) {
        PutText(image, text, textLeft, 0, cellWidth, cellHeight, glyphs);
    }
    if (place.below) {
        PutText(image, text, textLeft, top + barsHeight + kTextGap, cellWidth, cellHeight, glyphs);
    }
    return {std::move(image), false, {}};
}

// The readable text in the printer's characters: anything outside printable ASCII as '?'.
std::string Printable(const std::string& text) {
    std::string out;
    for (const char c : text) {
        out += c >= 0x20 && c < 0x7F ? c : '?';
    }
    return out;
}

} // namespace

std::optional<Graphic> BarcodeOf(const Event& e, const Modes& modes, GlyphCache& glyphs) {
    if (e.kind != Kind::Barcode) {
        return std::nullopt;
    }
    const Symbology symbology = SymbologyOf(e.Param(2));
    const BarcodeContent content = ContentOf(symbology, e.Data());
    const std::string name = SymbologyName(symbology);
    if (!content.error.empty()) {
        return Graphic{{}, false, name + " not printed: " + content.error};
    }
    const ZintInput input = InputOf(symbology, content);
    ZintSymbol symbol(input.symbology);
    if (input.gs1) {
        symbol.Get().input_mode = GS1_MODE;
    }
    if (const std::string error = symbol.Encode(input.data); !error.empty()) {
        return Graphic{{}, false, name + " not printed: " + error};
    }
    const int module = std::clamp(modes.barcodeWidth, 1, 6);
    const int height = std::max(modes.barcodeHeight, 1);
    const int rows = std::max(symbol.Get().rows, 1);
    const TextPlace place{(modes.barcodeText & 1) != 0, (modes.barcodeText & 2) != 0};
    return WithText(symbol, module, std::max(height / rows, 1), Printable(symbol.Text()), place,
                    modes.barcodeFont == 1, glyphs);
}
