#pragma once
// A picture of found staves over their page, for people: the page in grey, every found stave's
// five lines drawn through its columns in red with its start and end in blue, and the engraved
// lines (when known) in green, and marks (barlines found) as outlined rectangles. A part of the
// page, reduced by a whole factor.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "images/raster_image.h"
#include "platform/gdi.h"
#include "recognition/driver/stave_list.h"
#include "tests/recognition/engraved_staves.h"
#include "tests/recognition/run_list_check.h"

namespace lytest {

struct PictureArea {
    int left = 0, top = 0, width = 0, height = 0;  // page pixels (0 width or height: the whole page)
    int reduce = 1;                                // page pixels per picture pixel
};

// A rectangle of page pixels (right and bottom exclusive) outlined in COLOUR (0xAARRGGBB).
struct PictureMark {
    int left = 0, top = 0, right = 0, bottom = 0;
    std::uint32_t colour = 0xFFFF00FFu;
};

inline bool SaveStavePicture(const ly::RasterImage* inkPage, const StaveRecord* staves, int count,
                             const std::vector<EngravedStave>& engraved, const std::string& path,
                             PictureArea area = {}, const std::vector<PictureMark>& marks = {}) {
    const int pageW = ly::GetImageWidth(inkPage), pageH = ly::GetImageHeight(inkPage);
    if (area.width <= 0 || area.height <= 0) area = {0, 0, pageW, pageH, area.reduce};
    const int r = std::max(1, area.reduce);
    const int w = area.width / r, h = area.height / r;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int ink = 0;
            for (int j = 0; j < r; ++j)
                for (int i = 0; i < r; ++i) {
                    const int px = area.left + x * r + i, py = area.top + y * r + j;
                    if (px < pageW && py < pageH) ink += InkAt(inkPage, px, py);
                }
            const std::uint32_t grey = 255 - ink * 200 / (r * r);
            pixels[static_cast<std::size_t>(y) * w + x] = 0xFF000000u | grey << 16 | grey << 8 | grey;
        }
    auto plot = [&](double px, double py, std::uint32_t colour) {
        const int x = static_cast<int>((px - area.left) / r), y = static_cast<int>((py - area.top) / r);
        if (x >= 0 && x < w && y >= 0 && y < h) pixels[static_cast<std::size_t>(y) * w + x] = colour;
    };
    constexpr std::uint32_t kRed = 0xFFE00000u, kBlue = 0xFF0040FFu, kGreen = 0xFF00B000u;
    for (const EngravedStave& s : engraved)
        for (int k = 0; k < 5; ++k)
            for (int x = static_cast<int>(s.Start()); x < s.End(); x += r)
                plot(x, s.RowAt(k, x) + 0.5 + 2.0 * r, kGreen);
    for (int s = 0; s < count; ++s) {
        const StaveRecord& st = staves[s];
        for (int c = 0; c + 1 < st.columnCount; ++c) {
            const StaveColumn &a = st.columns[c], &b = st.columns[c + 1];
            for (int x = a.x; x < b.x; x += std::max(1, r / 2))
                for (int k = 0; k < 5; ++k)
                    plot(x, a.y[k] + 0.5 + static_cast<double>(b.y[k] - a.y[k]) * (x - a.x) / (b.x - a.x),
                         kRed);
        }
        if (st.columnCount == 0) continue;
        for (double y = st.columns[0].y[0] - 2 * st.spacing; y < st.columns[0].y[4] + 2 * st.spacing;
             y += 1) {
            plot(st.startX, y, kBlue);
            plot(st.endX, y, kBlue);
        }
    }
    for (const PictureMark& m : marks) {
        for (int x = m.left; x < std::max(m.right, m.left + 1); x += std::max(1, r / 2)) {
            plot(x, m.top, m.colour);
            plot(x, m.bottom - 1, m.colour);
        }
        for (int y = m.top; y < m.bottom; y += std::max(1, r / 2)) {
            plot(m.left, y, m.colour);
            plot(std::max(m.left, m.right - 1), y, m.colour);
        }
    }
    CBitmap bitmap;
    return bitmap.CreateBitmap(w, h, 1, 32, pixels.data()) && bitmap.SaveAsPng(path);
}

}  // namespace lytest
