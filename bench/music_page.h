/*
 * Draws a synthetic score page into a 1-bit image from rectangles and row-by-row ellipses. A
 * generator with a fixed seed jitters the title blocks and notes, so each call yields the same
 * page. An added or moved next() call changes whatever is drawn after it. The caller receives the
 * raw image pointer, which nothing here releases.
 */
#pragma once
// A 300-dpi A4 page of printed music drawn for the benchmarks (set bits black): twelve staves
// with notes, stems, beams, bar lines and a title.
#include <cmath>

#include "images/raster_image.h"

namespace benchmark_pages {

inline constexpr int kWidth = 2480;
inline constexpr int kHeight = 3508;

// ry must be above zero because it divides. With rx 16 and ry 12 the middle row is 33 pixels wide,
// the outermost rows one.
inline void FillEllipse(ly::RasterImage* page, int cx, int cy, int rx, int ry) {
    for (int dy = -ry; dy <= ry; ++dy) {
        const int half = static_cast<int>(rx * std::sqrt(1.0 - double(dy) * dy / (double(ry) * ry)));
        ly::FillBilevelRect(page, cx - half, cy + dy, 2 * half + 1, 1, 1);
    }
}

inline ly::RasterImage* MusicPage() {
    ly::RasterImage* page = ly::NewBilevelImage(kHeight, kWidth);
    ly::SetImageXDpi(page, 300);
    ly::SetImageYDpi(page, 300);
    unsigned seed = 12345;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<unsigned>(n));
    };
    for (int t = 0; t < 40; ++t) ly::FillBilevelRect(page, 700 + 28 * t, 150 + next(8), 18, 60, 1);  // title
    const int left = 180, right = kWidth - 180, space = 25;
    for (int staff = 0; staff < 12; ++staff) {
        const int top = 380 + staff * 255;
        for (int line = 0; line < 5; ++line)
            ly::FillBilevelRect(page, left, top + line * space, right - left, 3, 1);
        // The last bar line shifts back 4 pixels to end flush with the staff lines.
        for (int bar = 0; bar <= 4; ++bar)
            ly::FillBilevelRect(page, left + bar * (right - left) / 4 - (bar == 4 ? 4 : 0), top, 4,
                                4 * space + 3, 1);
        for (int note = 0; note < 28; ++note) {
            const int x = left + 90 + note * 74 + next(10);
            // Multiplying before halving makes steps 1, 2 and 3 land 12, 25 and 37 pixels down,
            // alternating between spaces and line positions.
            const int y = top - 2 * space + next(16) * space / 2;
            FillEllipse(page, x, y, 16, 12);
            const bool up = y > top + 2 * space;
            ly::FillBilevelRect(page, up ? x + 13 : x - 16, up ? y - 85 : y, 4, 85, 1);
            if (note % 2 == 0 && up)
                ly::FillBilevelRect(page, x + 13, y - 85, 78, 10, 1);  // beam to the next
        }
    }
    return page;
}

}  // namespace benchmark_pages
