// SPDX-License-Identifier: MIT
// Images: GS v 0, ESC *, the graphics buffer, NV and download graphics, the downloaded image.
#include "tools/virtual_printer/render/graphics.h"

namespace {

// GS v 0, GS /, FS p: 0 normal, 1 double width, 2 double height, 3 both.
DotImage ScaledByMode(const DotImage& image, unsigned mode) {
    // Bit 0 doubles the width and bit 1 the height, so mode 3 gives a 2 x 2 enlargement.
    return Scaled(image, (mode & 1) ? 2 : 1, (mode & 2) ? 2 : 1);
}

// A picture that is not drawn: an empty image, not in line, whose text is shown as a mark instead.
Graphic Mark(std::string text) {
    return Graphic{{}, false, std::move(text)};
}

// ESC * m: 8-dot images are 3 dots a dot high (at 203 dpi), single density 2 dots a dot wide.
Graphic ColumnBand(const Event& e) {
    // m from 32 up selects the tall band, and m's low bit keeps single width: m 0 is scaled 2
    // across and 3 down, while m 33 stays 1 x 1.
    const unsigned m = e.Param(2);
    const bool tall = m >= 32;
    const DotImage band = ColumnImage(e.Data(), static_cast<int>(e.Word(3)), tall ? 3 : 1);
    return {Scaled(band, (m & 1) ? 1 : 2, tall ? 1 : 3), true, {}};
}

// Bytes outside 0x21-0x7E show as '?', so a key of 0x41 0x07 reads "A?".
std::string KeyText(const Event& e, size_t at) {
    const auto show = [](unsigned c) {
        return c > 0x20 && c < 0x7F ? std::string(1, char(c)) : "?";
    };
    return "\"" + show(e.Param(at)) + show(e.Param(at + 1)) + "\"";
}

// Function 69 or 85: the key's picture, scaled 1 or 2 times each way.
Graphic Keyed(const Event& e, const std::map<std::string, DotImage>& store, const char* what) {
    const size_t d = e.dataAt;
    // The two key bytes sit two and three bytes past dataAt, and the two scales follow them.
    const std::string key{static_cast<char>(e.Param(d + 2)), static_cast<char>(e.Param(d + 3))};
    const auto found = store.find(key);
    if (found == store.end()) {
        return Mark(std::string(what) + " " + KeyText(e, d + 2) + " not defined");
    }
    // An n of 2 or 50 doubles that direction; any other value leaves it at 1.
    const auto scale = [](unsigned n) { return n == 2 || n == 50 ? 2 : 1; };
    return {Scaled(found->second, scale(e.Param(d + 4)), scale(e.Param(d + 5))), false, {}};
}

} // namespace

// Returns nullopt for any kind that is not an image command, so GraphicOf goes on to barcodes and
// symbols. Only ColumnImage comes out in line.
std::optional<Graphic> ImageOf(const Event& e, const PrinterModel& model) {
    const StoredGraphics& stored = model.Graphics();
    switch (e.kind) {
    case Kind::ColumnImage:
        return ColumnBand(e);
    case Kind::RasterImage:
        return Graphic{ScaledByMode(RasterImage(e.Data(), static_cast<int>(e.Word(4)),
                                                static_cast<int>(e.Word(6))),
                                    e.Digit(3)),
                       false,
                       {}};
    case Kind::PrintDownloadImage:
        if (stored.downloadImage.Empty()) {
            return Mark("no downloaded image (GS *) to print");
        }
        return Graphic{ScaledByMode(stored.downloadImage, e.Digit(2)), false, {}};
    case Kind::GraphicsPrint:
        if (stored.printed.image.Empty()) {
            return Mark("graphics buffer empty: nothing to print");
        }
        return Graphic{
            Scaled(stored.printed.image, stored.printed.scaleX, stored.printed.scaleY), false, {}};
    case Kind::NvGraphicsPrint:
        return Keyed(e, stored.nv, "NV graphics");
    case Kind::DownloadGraphicsPrint:
        return Keyed(e, stored.download, "download graphics");
    // This kind always yields a mark naming the picture number.
    case Kind::PrintNvImage:
        return Mark("NV bit image " + std::to_string(e.Param(2)) + " not defined (FS q)");
    default:
        return std::nullopt;
    }
}

void PutText(DotImage& image, std::string_view text, int x, int top, int width, int height,
             GlyphCache& glyphs) {
    for (const char c : text) {
        const auto code = static_cast<unsigned char>(c);
        // A byte that is not text draws nothing but still advances x by one cell, which keeps
        // later characters in their columns.
        if (IsText(code)) {
            const Bitmap& glyph = glyphs.Label(code, width, height);
            for (int y = 0; y < glyph.height && top + y < image.height; ++y) {
                const uint64_t row = glyph.rows[static_cast<size_t>(y)];
                for (int dx = 0; dx < glyph.width && x + dx < image.width; ++dx) {
                    // Dots are clipped on all four sides, so text may start left of or above the
                    // image.
                    if (x + dx >= 0 && top + y >= 0 && (row >> (63 - dx) & 1)) {
                        image.Set(x + dx, top + y);
                    }
                }
            }
        }
        x += width;
    }
}

std::optional<Graphic> GraphicOf(const Event& event, const PrinterModel& model, GlyphCache& glyphs,
                                 int printWidth) {
    // Images are tried first, then barcodes, then symbols; the first that recognises the kind
    // wins.
    std::optional<Graphic> graphic = ImageOf(event, model);
    if (!graphic) {
        graphic = BarcodeOf(event, model.CurrentModes(), glyphs);
    }
    if (!graphic) {
        graphic = SymbolOf(event, model.Symbols());
    }
    // Marks, ColumnImage and RasterImage skip the width check. Other pictures wider than
    // printWidth pass on to be cut at the edge, but codes become a mark: a 600-dot barcode in a
    // 576-dot area reads "600 dots wide: wider than the 576-dot print area, not printed".
    if (graphic && graphic->mark.empty() && event.kind != Kind::ColumnImage &&
        event.kind != Kind::RasterImage && graphic->image.width > printWidth) {
        // Pictures are cut at the print area's edge; codes that do not fit are not printed.
        const bool code = event.kind == Kind::Barcode || event.kind == Kind::QrPrint ||
                          event.kind == Kind::Pdf417Print || event.kind == Kind::Code2dPrint;
        if (code) {
            graphic = Graphic{{},
                              false,
                              std::to_string(graphic->image.width) + " dots wide: wider than the " +
                                  std::to_string(printWidth) + "-dot print area, not printed"};
        }
    }
    return graphic;
}
