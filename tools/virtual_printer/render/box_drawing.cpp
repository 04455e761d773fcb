// SPDX-License-Identifier: MIT
#include "tools/virtual_printer/render/box_drawing.h"

#include <algorithm>
#include <cstdint>

namespace {

// The arms of U+2500-U+257F, one hex digit each: up, right, down, left; 0 none, 1 light,
// 2 heavy, 3 double. Dashed lines are drawn solid; the arcs as corners; 0x0000 marks the
// diagonals, drawn on their own.
constexpr uint16_t kArms[128] = {
    0x0101, 0x0202, 0x1010, 0x2020, 0x0101, 0x0202, 0x1010, 0x2020, // 2500
    0x0101, 0x0202, 0x1010, 0x2020, 0x0110, 0x0210, 0x0120, 0x0220, // 2508
    0x0011, 0x0012, 0x0021, 0x0022, 0x1100, 0x1200, 0x2100, 0x2200, // 2510
    0x1001, 0x1002, 0x2001, 0x2002, 0x1110, 0x1210, 0x2110, 0x1120, // 2518
    0x2120, 0x2210, 0x1220, 0x2220, 0x1011, 0x1012, 0x2011, 0x1021, // 2520
    0x2021, 0x2012, 0x1022, 0x2022, 0x0111, 0x0112, 0x0211, 0x0212, // 2528
    0x0121, 0x0122, 0x0221, 0x0222, 0x1101, 0x1102, 0x1201, 0x1202, // 2530
    0x2101, 0x2102, 0x2201, 0x2202, 0x1111, 0x1112, 0x1211, 0x1212, // 2538
    0x2111, 0x1121, 0x2121, 0x2112, 0x2211, 0x1122, 0x1221, 0x2212, // 2540
    0x1222, 0x2122, 0x2221, 0x2222, 0x0101, 0x0202, 0x1010, 0x2020, // 2548
    0x0303, 0x3030, 0x0310, 0x0130, 0x0330, 0x0013, 0x0031, 0x0033, // 2550
    0x1300, 0x3100, 0x3300, 0x1003, 0x3001, 0x3003, 0x1310, 0x3130, // 2558
    0x3330, 0x1013, 0x3031, 0x3033, 0x0313, 0x0131, 0x0333, 0x1303, // 2560
    0x3101, 0x3303, 0x1313, 0x3131, 0x3333, 0x0110, 0x0011, 0x1001, // 2568
    0x1100, 0x0000, 0x0000, 0x0000, 0x0001, 0x1000, 0x0100, 0x0010, // 2570
    0x0002, 0x2000, 0x0200, 0x0020, 0x0201, 0x1020, 0x0102, 0x2010, // 2578
};

// The quadrants of U+2596-U+259F: 1 upper left, 2 upper right, 4 lower left, 8 lower right.
constexpr uint8_t kQuadrants[10] = {4,         8,         1, 1 | 4 | 8, 1 | 8,
                                    1 | 2 | 4, 1 | 2 | 8, 2, 2 | 4,     2 | 4 | 8};

// The order matches the hex digits of a kArms entry from the top down, so DrawLines walks both
// with one index.
enum Direction { kUp, kRight, kDown, kLeft };

struct Strokes {
    int light; // a light line's thickness; heavy is twice that
    int gap;   // a double line's two strokes are this far either side of the middle
};

// One arm from the middle of the cell to its edge; it covers the middle so that arms meet.
void DrawArm(DotGrid& cell, Direction direction, int weight, Strokes s) {
    const int cx = cell.width / 2, cy = cell.height / 2;
    const bool across = direction == kLeft || direction == kRight;
    const int middle = across ? cy : cx;
    // Right and down arms begin gap dots before the middle, and left and up arms end gap + 1 dots
    // past it, so opposite arms overlap and a double line's strokes meet at a corner. For a 12 x
    // 24 cell with gap 2, a right arm covers x 4-11 and a left arm x 0-8.
    const int start = direction == kLeft || direction == kUp ? 0 : (across ? cx : cy) - s.gap;
    const int end = direction == kLeft ? cx + s.gap + 1
                    : direction == kUp ? cy + s.gap + 1
                                       : (across ? cell.width : cell.height);
    const auto stroke = [&](int from, int thickness) {
        if (across) {
            cell.Fill(start, from, end, from + thickness);
        } else {
            cell.Fill(from, start, from + thickness, end);
        }
    };
    // Weight 3 is a double line: two one-dot strokes gap dots either side of the middle. Weights 1
    // and 2 give one stroke of light or twice light dots, centred on the middle; a heavy arm
    // across a 24-high cell with light 2 fills rows 10-13.
    if (weight == 3) {
        stroke(middle - s.gap, 1);
        stroke(middle + s.gap, 1);
    } else {
        const int thickness = s.light * weight;
        stroke(middle - thickness / 2, thickness);
    }
}

// Steps down the rows, placing x in proportion to y and inking two dots side by side; rising
// mirrors x, so the line runs from bottom left to top right.
void DrawDiagonal(DotGrid& cell, bool rising) {
    for (int y = 0; y < cell.height; ++y) {
        const int x = y * cell.width / cell.height;
        cell.Fill(rising ? cell.width - 1 - x : x, y, (rising ? cell.width - x : x + 1) + 1, y + 1);
    }
}

// Level 1 inks the dots with even x and even y (a quarter), level 2 a checkerboard (a half), and
// level 3 every dot but those of level 1 (three quarters).
void DrawShade(DotGrid& cell, int level) {
    for (int y = 0; y < cell.height; ++y) {
        for (int x = 0; x < cell.width; ++x) {
            const bool corner = x % 2 == 0 && y % 2 == 0;
            const bool ink = level == 1 ? corner : level == 2 ? (x + y) % 2 == 0 : !corner;
            if (ink) {
                cell.Set(x, y);
            }
        }
    }
}

void DrawBlock(char32_t c, DotGrid& cell) {
    const int w = cell.width, h = cell.height;
    if (c == 0x2580) {
        cell.Fill(0, 0, w, h / 2);
    } else if (c >= 0x2581 && c <= 0x2588) {
        // The height is multiplied before it is divided, so 0x2582 in a 24-dot cell fills 24 * 2 /
        // 8 = 6 rows, rows 18-23.
        cell.Fill(0, h - h * static_cast<int>(c - 0x2580) / 8, w, h);
    } else if (c >= 0x2589 && c <= 0x258F) {
        // These left blocks shrink as the code rises: 0x2589 fills 12 * 7 / 8 = 10 columns of a
        // 12-dot cell.
        cell.Fill(0, 0, w * static_cast<int>(0x2590 - c) / 8, h);
    } else if (c == 0x2590) {
        cell.Fill(w / 2, 0, w, h);
    } else if (c >= 0x2591 && c <= 0x2593) {
        DrawShade(cell, static_cast<int>(c - 0x2590));
    } else if (c == 0x2594) {
        cell.Fill(0, 0, w, std::max(1, h / 8));
    } else if (c == 0x2595) {
        cell.Fill(w - std::max(1, w / 8), 0, w, h);
    } else if (c >= 0x2596 && c <= 0x259F) {
        const uint8_t q = kQuadrants[c - 0x2596];
        // A quadrant whose bit is clear gets a fill whose right edge equals its left, which inks
        // nothing.
        cell.Fill(0, 0, (q & 1) ? w / 2 : 0, h / 2);
        cell.Fill(w / 2, 0, (q & 2) ? w : w / 2, h / 2);
        cell.Fill(0, h / 2, (q & 4) ? w / 2 : 0, h);
        cell.Fill(w / 2, h / 2, (q & 8) ? w : w / 2, h);
    }
}

} // namespace

bool IsDrawnAsLines(char32_t c) {
    return c >= 0x2500 && c <= 0x259F;
}

// c must lie in U+2500-U+259F (IsDrawnAsLines). Codes from U+2580 up are blocks, U+2571-U+2573 are
// diagonals, and the rest index kArms.
void DrawLines(char32_t c, DotGrid& cell) {
    if (c >= 0x2580) {
        DrawBlock(c, cell);
        return;
    }
    if (c >= 0x2571 && c <= 0x2573) {
        // U+2571 and U+2573 start with the rising diagonal and U+2572 with the falling one; U+2573
        // then adds the falling one to make a cross.
        DrawDiagonal(cell, c != 0x2572);
        if (c == 0x2573) {
            DrawDiagonal(cell, false);
        }
        return;
    }
    const Strokes strokes{std::max(1, cell.width / 6), std::max(1, cell.width / 6)};
    const uint16_t arms = kArms[c - 0x2500];
    const Direction order[4] = {kUp, kRight, kDown, kLeft};
    for (int i = 0; i < 4; ++i) {
        // Arm i's weight is hex digit i from the top, found with shifts of 12, 8, 4 and 0 bits for
        // up, right, down and left.
        const int weight = (arms >> (12 - 4 * i)) & 0xF;
        if (weight != 0) {
            DrawArm(cell, order[i], weight, strokes);
        }
    }
}
