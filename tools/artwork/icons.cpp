// The status bar's icons: Add New Page and the four page-view modes, 30 x 20, in four states.
#include <algorithm>
#include <cmath>

#include "tools/artwork/artwork.h"
#include "tools/artwork/music.h"

namespace art {

namespace {

constexpr COLORREF kEdge = RGB(64, 64, 64);
constexpr COLORREF kPaper = RGB(255, 255, 255);
constexpr COLORREF kArrow = RGB(30, 80, 190);

// A small page: white with an edge and three grey lines of music.
void SmallPage(Canvas& c, double x, double y, double w, double h) {
    c.Rect(x, y, w, h, kEdge);
    c.Rect(x + 1, y + 1, w - 2, h - 2, kPaper);
    // The second condition keeps the lines off the lower edge of a low page: with h = 13 they lie
    // at 3, 6 and 9, but with h = 7 only the one at 3 fits.
    for (int i = 0; i < 3 && 3 + i * 3 < h - 2; ++i)
        c.Rect(x + 2, y + 3 + i * 3, w - 4, 1, RGB(150, 150, 150));
}

// Unlike Shape in the cursors, this leaves the centring at Picture's defaults and keeps a margin
// of 2.
Picture Icon(std::function<void(Canvas&)> f) {
    Picture p;
    p.draw = [f](Canvas& c, double) { f(c); };
    p.s = 1;
    p.margin = 2;
    return p;
}

}  // namespace

// Each pane's base is 4 after the one before, which leaves one id for each picture of IconStates:
// pane 1 has 40904 to 40907.
std::vector<Tool> IconTools() {
    std::vector<Tool> t;
    auto add = [&](unsigned pane, Picture p, const char* name) {
        t.push_back({40900 + 4 * pane, 30, 20, p, name});
    };
    add(0, Icon([](Canvas& c) {
            SmallPage(c, 0, 0, 12, 16);
            c.Rect(12, 6, 8, 2.4, RGB(0, 150, 0));
            c.Rect(14.8, 3.2, 2.4, 8, RGB(0, 150, 0));
        }),
        "Add New Page");
    add(1, Icon([](Canvas& c) {
            SmallPage(c, 0, 0, 10, 13);
            SmallPage(c, 12, 0, 10, 13);
            c.Arrow({2, 15.5}, {21, 15.5}, 1.4, 3.5, kArrow);
        }),
        "Horizontal Paging");
    add(2, Icon([](Canvas& c) {
            SmallPage(c, 0, 0, 12, 7);
            SmallPage(c, 0, 9, 12, 7);
            c.Arrow({15.5, 1}, {15.5, 16}, 1.4, 3.5, kArrow);
        }),
        "Vertical Paging");
    // The second page starts at x = 9, on the right edge of the first, so the two share a spine
    // one pixel wide.
    add(3, Icon([](Canvas& c) {
            SmallPage(c, 0, 0, 10, 15);
            SmallPage(c, 9, 0, 10, 15);
            c.Rect(9, 0, 1, 15, kEdge);
        }),
        "Facing Pages");
    add(4, Icon([](Canvas& c) {
            c.Rect(0, 3, 25, 10, kEdge);
            c.Rect(1, 4, 23, 8, kPaper);
            for (int i = 0; i < 3; ++i) c.Rect(2, 5.5 + 2.5 * i, 21, 1, RGB(150, 150, 150));
            c.Rect(9, 4, 1, 8, RGB(120, 120, 120));
            c.Rect(16, 4, 1, 8, RGB(120, 120, 120));
        }),
        "Long View");
    return t;
}

// The four states of an icon: normal, hot (a light raised frame), current (a sunken darker
// frame) and disabled (grey), with alpha.
std::vector<Image> IconStates(const Rendered& r) {
    const int w = r.w, h = r.h;
    std::vector<Image> out(4);
    // Divides by a, so it must not be called for a pixel with no coverage; the loop below skips
    // those first.
    auto colourAt = [&](std::size_t i, double a) {
        // the picture's own colour, taken back out of its blend with the face
        COLORREF c = r.onFace[i];
        auto un = [&](int v, int f) {
            return std::clamp(static_cast<int>(std::lround((v - f * (1 - a)) / a)), 0, 255);
        };
        return RGB(un(GetRValue(c), GetRValue(kFace)), un(GetGValue(c), GetGValue(kFace)),
                   un(GetBValue(c), GetBValue(kFace)));
    };
    for (int state = 0; state < 4; ++state) {
        Image& img = out[state];
        img.w = w;
        img.h = h;
        img.rgba.assign(static_cast<std::size_t>(w) * h, 0);
        // background of the hot and current states
        if (state == 1 || state == 2) {
            const COLORREF fill = state == 1 ? RGB(229, 241, 251) : RGB(204, 228, 247);
            const COLORREF edge = state == 1 ? RGB(160, 200, 235) : RGB(80, 140, 200);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    bool border = x == 0 || y == 0 || x == w - 1 || y == h - 1;
                    bool corner = (x == 0 || x == w - 1) && (y == 0 || y == h - 1);
                    // The corners stay transparent, which makes the frame look slightly rounded.
                    if (corner) continue;
                    COLORREF c = border ? edge : fill;
                    img.rgba[static_cast<std::size_t>(y) * w + x] =
                        0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
                }
        }
        // One index serves the rendering and the image, as both have the same width and height.
        for (std::size_t i = 0; i < r.cover.size(); ++i) {
            if (r.cover[i] == 0) continue;
            const double a = r.cover[i] / 255.0;
            COLORREF c = colourAt(i, a);
            if (state == 3) {
                // Weighted brightness, 0 to 255, squeezed into the greys 128 to 240 so that even
                // black looks faded. The blue of kArrow has brightness 77 and becomes 128 + 33 =
                // 161; white paper becomes 240.
                int lum = (GetRValue(c) * 30 + GetGValue(c) * 59 + GetBValue(c) * 11) / 100;
                int g = 128 + (lum * 112) / 255;
                c = RGB(g, g, g);
            }
            std::uint32_t& d = img.rgba[i];
            const double da = (d >> 24) / 255.0;
            // Lays the ink over the background. On a transparent pixel da is 0, so oa is a and the
            // ink keeps its colour. On the hot fill, black ink with coverage 51 has a = 0.2 and
            // turns the red of 229 into 183. The skip above keeps oa over 0.
            const double oa = a + da * (1 - a);
            auto ch = [&](int src, int sh) {
                int dst = (d >> sh) & 0xFF;
                return static_cast<std::uint32_t>(std::lround((src * a + dst * da * (1 - a)) / oa));
            };
            d = (static_cast<std::uint32_t>(std::lround(oa * 255)) << 24) | (ch(GetRValue(c), 16) << 16) |
                (ch(GetGValue(c), 8) << 8) | ch(GetBValue(c), 0);
        }
    }
    return out;
}

}  // namespace art
