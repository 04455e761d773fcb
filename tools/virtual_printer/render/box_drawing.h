// SPDX-License-Identifier: MIT
#pragma once

#include "tools/virtual_printer/render/dot_grid.h"

// Box-drawing characters (U+2500-U+257F) and block elements (U+2580-U+259F) are drawn as
// geometry rather than from a font: their lines run from the cell's middle to its edges and
// their blocks fill it, so that the characters of a frame, a rule or a bar join up from one
// cell to the next and from one line to the next.
bool IsDrawnAsLines(char32_t c);
// Draws `c` (one that IsDrawnAsLines) into `cell`.
void DrawLines(char32_t c, DotGrid& cell);
