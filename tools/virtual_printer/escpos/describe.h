// SPDX-License-Identifier: MIT
// The meanings of the commands, one file for each family (describe_*.cpp); trace_format.cpp
// puts them together. Each returns {"", ""} for a kind not of its family; an empty mnemonic
// asks for the usual one: the command's name and its parameters in decimal.
#pragma once

#include "tools/virtual_printer/escpos/trace_format.h"

#include <initializer_list>
#include <string>

Described DescribeText(const Event& event);     // text style, layout, characters
Described DescribePrinter(const Event& event);  // the printer, status and identity, vendor
Described DescribeGraphics(const Event& event); // images, barcodes, 2D codes, page mode, blocks

// Helpers shared by the files above.
using Describer = Described (*)(const Event&);
// The first of `describers` that has a meaning for `event`, or {"", ""}.
Described FirstOf(std::initializer_list<Describer> describers, const Event& event);
std::string Decimal(unsigned value);
std::string OnOff(const Event& event, size_t index); // "on" or "off" from bit 0 of a byte
// Bytes shown as text in quotes, non-printable ones as \xNN, about kShownData characters
// at most.
std::string Quoted(std::string_view bytes);
inline constexpr size_t kShownData = 30;
