// SPDX-License-Identifier: MIT
#include "tools/virtual_printer/model/stored.h"

#include <algorithm>
#include <numeric>

namespace {

// The picture a GS ( L function carries, its header at the data's byte `header` (x at
// header + 0, y at header + 2) and its dots from byte `header + 4` (+1 for a colour byte).
DotImage PictureOf(const Event& e, size_t header, bool column, size_t colourBytes) {
    // Width at the header, height two bytes after it; the dots begin after these four bytes plus
    // any colour bytes.
    const int width = static_cast<int>(e.Word(e.dataAt + header));
    const int height = static_cast<int>(e.Word(e.dataAt + header + 2));
    const size_t from = e.dataAt + header + 4 + colourBytes;
    const std::string_view dots =
        from < e.bytes.size() ? std::string_view(e.bytes).substr(from) : std::string_view();
    // Columns need width x whole bytes of height, rows need whole bytes of width x height. For
    // example, a raster 20 wide and 3 high needs 3 x 3 = 9 bytes.
    const size_t needed =
        column ? size_t(width) * ((height + 7) / 8) : size_t((width + 7) / 8) * height;
    if (needed > dots.size()) {
        // The picture returned has width and height 0.
        return {}; // dots missing: the function is ignored, as printers do
    }
    if (!column) {
        return RasterImage(dots, (width + 7) / 8, height);
    }
    DotImage image = ColumnImage(dots, width, (height + 7) / 8);
    // Column bytes give whole groups of 8 rows; the extra rows are dropped. Rows are stored one
    // after another, so trimming them is just shortening bits: height 20 comes in 3 bytes high (24
    // rows) and keeps 20.
    image.height = std::min(image.height, height);
    image.bits.resize(static_cast<size_t>(image.Stride()) * image.height);
    return image;
}

std::string KeyAt(const Event& e, size_t at) {
    // The key is the two bytes at `at` and `at + 1` of the data.
    return {static_cast<char>(e.Param(e.dataAt + at)),
            static_cast<char>(e.Param(e.dataAt + at + 1))};
}

size_t BytesOf(const std::map<std::string, DotImage>& store) {
    // The store's size is the sum of every picture's bit bytes.
    return std::accumulate(
        store.begin(), store.end(), size_t{0},
        [](size_t sum, const auto& entry) { return sum + entry.second.bits.size(); });
}

// Keeps `image` under `key` if the store has room for it.
void Keep(std::map<std::string, DotImage>& store, const std::string& key, DotImage image) {
    // The old picture under the key is erased before measuring, so it does not count against the
    // room. If the new picture does not fit, the key ends up empty.
    store.erase(key);
    if (BytesOf(store) + image.bits.size() <= StoredGraphics::kStoreCapacity) {
        store[key] = std::move(image);
    }
}

int Scale(unsigned n) {
    // 2 and 50 double the dots; any other value keeps them single.
    return n == 2 || n == 50 ? 2 : 1;
}

} // namespace

// Another colour's plane of the same size joins the picture (the preview prints every colour
// in black); anything else replaces it.
void StoredGraphics::StoreInBuffer(const Event& e) {
    const size_t d = e.dataAt;
    // The header sits at data byte 6 and no colour byte is skipped; the colour is read from byte
    // 5.
    DotImage plane = PictureOf(e, 6, e.kind == Kind::GraphicsStoreColumn, 0);
    const int colour = static_cast<int>(e.Param(d + 5));
    // A plane is merged only if its colour differs from the last one, its size matches the
    // buffer's and it has dots; it is then ORed in byte by byte.
    if (colour != bufferColour && plane.width == buffer.image.width &&
        plane.height == buffer.image.height && !plane.Empty()) {
        for (size_t i = 0; i < plane.bits.size(); ++i) {
            buffer.image.bits[i] |= plane.bits[i];
        }
    } else {
        // Otherwise it replaces the buffer, with its horizontal and vertical scales from data
        // bytes 3 and 4.
        buffer = {std::move(plane), Scale(e.Param(d + 3)), Scale(e.Param(d + 4))};
    }
    // Kept so that the next plane's colour can be compared with it.
    bufferColour = colour;
}

void StoredGraphics::Apply(const Event& e) {
    const size_t d = e.dataAt;
    const unsigned fn = e.Param(d + 1);
    switch (e.kind) {
    case Kind::GraphicsStoreRaster:
    case Kind::GraphicsStoreColumn:
        StoreInBuffer(e);
        break;
    case Kind::GraphicsPrint:
        // Printing moves the buffer to `printed` and starts the next store from an empty buffer.
        printed = std::move(buffer);
        buffer = {};
        bufferColour = 0;
        break;
    case Kind::NvGraphicsDefine:
        // Function 68 carries columns and any other function rows; both have one colour byte.
        Keep(nv, KeyAt(e, 3), PictureOf(e, 6, fn == 68, 1));
        break;
    case Kind::DownloadGraphicsDefine:
        Keep(download, KeyAt(e, 3), PictureOf(e, 6, fn == 84, 1));
        break;
    case Kind::NvGraphicsDelete:
        // Function 65 clears every NV picture; any other function erases the one under the key at
        // data byte 2.
        fn == 65 ? nv.clear() : static_cast<void>(nv.erase(KeyAt(e, 2)));
        break;
    case Kind::DownloadGraphicsDelete:
        fn == 81 ? download.clear() : static_cast<void>(download.erase(KeyAt(e, 2)));
        break;
    case Kind::DefineDownloadImage: {
        // The dots follow the 4 command bytes: Param(2) x 8 columns, each Param(3) bytes high. For
        // example, 2 and 3 give 16 columns, each 3 bytes high.
        const std::string_view data = std::string_view(e.bytes).substr(4);
        downloadImage =
            ColumnImage(data, static_cast<int>(e.Param(2)) * 8, static_cast<int>(e.Param(3)));
        break;
    }
    default:
        break;
    }
}

// NV pictures are not cleared: they outlast ESC @.
void StoredGraphics::Initialise() {
    buffer = {};
    bufferColour = 0;
    printed = {};
    downloadImage = {};
    download.clear();
}

void SymbolSettings::Apply(const Event& e) {
    const size_t d = e.dataAt;
    const int p = static_cast<int>(e.Param(d + 2));
    // The rest of the command from `from`, or an empty string when `from` is past the end.
    const auto tail = [&](size_t from) {
        return from < e.bytes.size() ? std::string(e.bytes.substr(from)) : std::string();
    };
    switch (e.kind) {
    case Kind::QrModel:
        // 49 selects model 1, 51 Micro QR (3), and any other value model 2.
        qrModel = p == 49 ? 1 : p == 51 ? 3 : 2;
        break;
    case Kind::QrModuleSize:
        qrModule = std::clamp(p, 1, 16);
        break;
    case Kind::QrErrorLevel:
        // 48-51 give levels 0-3, which SymbolNote shows as L, M, Q, H.
        qrLevel = std::clamp(p - 48, 0, 3);
        break;
    case Kind::QrStore:
        qrData = tail(d + 3);
        break;
    case Kind::Pdf417Setting:
        switch (e.Param(d + 1)) {
        case 65:
            // The column count is capped at 30; 0 is kept and shown as auto.
            pdfColumns = std::min(p, 30);
            break;
        case 66:
            // Rows stay 0 when 0; any other count is clamped to 3-90.
            pdfRows = p == 0 ? 0 : std::clamp(p, 3, 90);
            break;
        case 67:
            pdfModule = std::clamp(p, 2, 8);
            break;
        case 68:
            pdfRowHeight = std::clamp(p, 2, 8);
            break;
        case 69:
            // Ratio mode (p 49) takes the level 1-40 as sent. Otherwise the level is the byte less
            // 48, clamped to 0-8: for example, 53 gives 5.
            pdfRatio = p == 49;
            pdfLevel = static_cast<int>(e.Param(d + 3));
            pdfLevel = pdfRatio ? std::clamp(pdfLevel, 1, 40) : std::clamp(pdfLevel - 48, 0, 8);
            break;
        default:
            // Any other function sets truncation from bit 0 of p.
            pdfTruncated = (p & 1) != 0;
            break;
        }
        break;
    case Kind::Pdf417Store:
        pdfData = tail(d + 3);
        break;
    case Kind::Code2dType:
        // Values above 2 select type 2.
        code2dType = std::min(static_cast<int>(e.Digit(2)), 2);
        break;
    default:
        break;
    }
}

std::string SymbolNote(const Event& e, const SymbolSettings& s) {
    static const char* const kLevels[] = {"L", "M", "Q", "H"};
    if (e.kind == Kind::QrPrint) {
        // Model 3 is named Micro QR; the level is masked so it always indexes kLevels.
        return " (" +
               (s.qrModel == 3 ? std::string("Micro QR") : "model " + std::to_string(s.qrModel)) +
               ", level " + kLevels[s.qrLevel & 3] + ", module " + std::to_string(s.qrModule) +
               ", " + std::to_string(s.qrData.size()) + " bytes)";
    }
    if (e.kind == Kind::Pdf417Print) {
        return " (columns " +
               (s.pdfColumns == 0 ? std::string("auto") : std::to_string(s.pdfColumns)) +
               ", module " + std::to_string(s.pdfModule) + ", " + std::to_string(s.pdfData.size()) +
               " bytes)";
    }
    // Any other kind gets an empty note.
    return {};
}
