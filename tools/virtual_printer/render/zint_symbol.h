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
    // The modules, each `moduleWidth` dots wide and `rowHeight` dots high, from the top left.
    DotImage Draw(int moduleWidth, int rowHeight) const;
    // What libzint gives as the readable text.
    std::string Text() const;

private:
    zint_symbol* symbol_;
};
