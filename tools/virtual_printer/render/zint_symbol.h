// SPDX-License-Identifier: MIT
#pragma once

#include "tools/virtual_printer/model/dot_image.h"

#include <memory>
#include <string>
#include <string_view>

struct zint_symbol;

// One libzint symbol: set it up through Get(), Encode() its data, then Draw() its modules at
// the printer's dot sizes.
class ZintSymbol {
public:
    explicit ZintSymbol(int symbology);
    ~ZintSymbol();
    ZintSymbol(const ZintSymbol&) = delete;
    ZintSymbol& operator=(const ZintSymbol&) = delete;

    zint_symbol& Get() { return *symbol_; }
    // "" once encoded, or libzint's reason why not.
    std::string Encode(std::string_view data);
    // The symbol's size in dots with each module `moduleWidth` dots wide and `rowHeight` high.
    int Width(int moduleWidth) const;
    int Height(int rowHeight) const;
    // Inks its modules onto `image` with the symbol's top left corner at (left, top).
    void DrawInto(DotImage& image, int left, int top, int moduleWidth, int rowHeight) const;
    // The modules alone.
    DotImage Draw(int moduleWidth, int rowHeight) const;
    // What libzint gives as the readable text.
    std::string Text() const;

private:
    zint_symbol* symbol_;
};
