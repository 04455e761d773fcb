// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The barcodes of GS k, by their function A (m 0-6) and function B (m 65-79) numbers.
enum class Symbology {
    UpcA,
    UpcE,
    Ean13,
    Ean8,
    Code39,
    Itf,
    Codabar,
    Code93,
    Code128,
    Gs1_128,
    DataBarOmni,
    DataBarTruncated,
    DataBarLimited,
    DataBarExpanded,
    Code128Auto,
    Unknown,
};

Symbology SymbologyOf(unsigned m);
// "UPC-A", "CODE128", ...
const char* SymbologyName(Symbology symbology);

// What a barcode carries, as a scanner reads it back. CODE128's selectors ({A {B {C, {S shift)
// are taken out and code set C's bytes become their two digits each; FNC4 ({4) adds 128 to the
// next character; FNC1 ({1) first makes a GS1 symbol, later it separates its fields (as GS,
// 0x1D, the way scanners pass it on); FNC2 and FNC3 carry no data. GS1-128's fields are given
// with "{1" between them or with their identifiers in parentheses; they come out as an element
// string with GS after each field of no fixed length but the last, as a scanner gives it.
// Data that the symbology cannot hold has an `error`.
struct BarcodeContent {
    std::string text;
    bool gs1 = false;
    bool fnc1Inside = false;                                    // an FNC1 after the first character
    std::vector<std::pair<std::string, std::string>> gs1Fields; // identifier, data
    std::string error;
};
BarcodeContent ContentOf(Symbology symbology, std::string_view data);
