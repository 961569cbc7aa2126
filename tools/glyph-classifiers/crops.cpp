#include "tools/glyph-classifiers/crops.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "images/image_files.h"
#include "images/raster_image.h"
#include "platform/gdi.h"

namespace glyphtrain {

namespace {

struct StaffLine {
    int top, bottom;  // rows, inclusive
};

struct Stave {
    StaffLine lines[5];
    double space;
};

// Rows inked over at least 40 % of the page's width, joined into lines and lines into staves of
// five evenly spaced ones.
std::vector<Stave> FindStaves(const Bitmap& page) {
    std::vector<StaffLine> lines;
    for (int y = 0; y < page.height; ++y) {
        int count = 0;
        for (int x = 0; x < page.width; ++x) count += page.At(x, y);
        if (count < page.width * 2 / 5) continue;
        if (!lines.empty() && lines.back().bottom == y - 1)
            lines.back().bottom = y;
        else
            lines.push_back({y, y});
    }
    std::vector<Stave> staves;
    for (size_t i = 0; i + 4 < lines.size();) {
        const double d = lines[i + 1].top - lines[i].top;
        bool even = d > 3;
        for (int k = 1; k < 4 && even; ++k)
            even = std::abs(lines[i + k + 1].top - lines[i + k].top - d) <= std::max(2.0, 0.1 * d);
        if (!even) {
            ++i;
            continue;
        }
        Stave s;
        for (int k = 0; k < 5; ++k) s.lines[k] = lines[i + k];
        s.space = (lines[i + 4].top - lines[i].top) / 4.0;
        staves.push_back(s);
        i += 5;
    }
    return staves;
}

// PAGE without the staff-line pixels that have paper right above and below the line.
Bitmap WithoutLines(const Bitmap& page, const std::vector<Stave>& staves) {
    Bitmap out = page;
    for (const Stave& s : staves)
        for (const StaffLine& l : s.lines)
            for (int x = 0; x < page.width; ++x)
                if (!page.At(x, l.top - 1) && !page.At(x, l.bottom + 1))
                    for (int y = l.top; y <= l.bottom; ++y) out.Set(x, y, 0);
    return out;
}

struct Stem {
    int left, right, top, bottom;
};

// Columns of A holding a vertical run of LOW..HIGH rows between rows FROM and TO, joined into stems.
std::vector<Stem> FindStems(const Bitmap& a, int from, int to, int low, int high) {
    std::vector<Stem> stems;
    for (int x = 0; x < a.width; ++x) {
        int y = from;
        while (y <= to) {
            if (!a.At(x, y)) {
                ++y;
                continue;
            }
            int end = y;
            while (end + 1 < a.height && a.At(x, end + 1)) ++end;
            int start = y;
            while (start > 0 && a.At(x, start - 1)) --start;
            const int length = end - start + 1;
            if (length >= low && length <= high) {
                if (!stems.empty() && stems.back().right == x - 1 && stems.back().top <= end &&
                    start <= stems.back().bottom) {
                    Stem& s = stems.back();
                    s.right = x;
                    s.top = std::min(s.top, start);
                    s.bottom = std::max(s.bottom, end);
                } else {
                    stems.push_back({x, x, start, end});
                }
            }
            y = end + 1;
        }
    }
    return stems;
}

int RunLeft(const Bitmap& a, int x, int y, int cap) {
    int n = 0;
    while (n < cap && a.At(x - 1 - n, y)) ++n;
    return n;
}

int RunRight(const Bitmap& a, int x, int y, int cap) {
    int n = 0;
    while (n < cap && a.At(x + 1 + n, y)) ++n;
    return n;
}

// The grace stem in AREA as the grace-note test finds it: false when there is none.
bool NarrowToGraceStem(const Bitmap& page, double s, int w, int* left, int* top, int* right, int* bottom) {
    if (*right < *left || *bottom < *top) return false;
    int ink = 0, tallest = 0, column = -1;
    for (int x = *left; x <= *right; ++x) {
        int count = 0;
        for (int y = *top; y <= *bottom; ++y) count += page.At(x, y);
        ink += count;
        if (count > tallest) tallest = count, column = x;
    }
    if (ink < w * w || tallest < 1.6 * s) return false;
    int bestStart = 0, bestLength = 0;
    for (int y = *top; y <= *bottom;) {
        if (!page.At(column, y)) {
            ++y;
            continue;
        }
        int end = y;
        while (end + 1 <= *bottom && page.At(column, end + 1)) ++end;
        if (end - y + 1 > bestLength) bestLength = end - y + 1, bestStart = y;
        y = end + 1;
    }
    if (bestLength < 1.5 * s || bestLength > 3.1 * s) return false;
    *left = std::max(0, column - w / 2);
    *right = std::min(page.width - 1, column + w / 2);
    *top = bestStart;
    *bottom = bestStart + bestLength - 1;
    // grown sideways over touching ink, by a fifth of the width at most
    const int grow = (*right - *left + 1) / 5;
    auto touches = [&](int x) {
        for (int y = *top; y <= *bottom; ++y)
            if (page.At(x, y)) return true;
        return false;
    };
    for (int i = 0; i<grow&& * left> 0 && touches(*left - 1); ++i) --*left;
    for (int i = 0; i < grow && *right + 1 < page.width && touches(*right + 1); ++i) ++*right;
    return true;
}

}  // namespace

Bitmap Bitmap::Cut(int left, int top, int right, int bottom) const {
    Bitmap out(right - left + 1, bottom - top + 1);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) out.Set(x - left, y - top, At(x, y));
    return out;
}

std::vector<Bitmap> LoadPages(const std::string& path) {
    std::vector<Bitmap> pages;
    int code = 0;
    ly::ImageShell* list = ly::OpenImageFileBilevel(path, false, &code);
    if (!list) return pages;
    for (int i = 0; i < list->count; ++i) {
        const ly::RasterImage* image = ly::GetImageAt(list, i);
        const int w = ly::GetImageWidth(image), h = ly::GetImageHeight(image);
        Bitmap page(w, h);
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* row = image->top - static_cast<std::ptrdiff_t>(y) * image->stride;
            for (int x = 0; x < w; ++x) page.Set(x, y, (row[x >> 3] >> (7 - (x & 7))) & 1);
        }
        pages.push_back(std::move(page));
    }
    ly::FreeImageList(list);
    return pages;
}

std::vector<Bitmap> GraceCrops(const Bitmap& page, bool withAccidentals, std::vector<Placed>* areas) {
    std::vector<Bitmap> crops;
    const std::vector<Stave> staves = FindStaves(page);
    const Bitmap clean = WithoutLines(page, staves);
    for (const Stave& st : staves) {
        const double s = st.space;
        const int w = static_cast<int>(std::lround(1.2 * s));  // a hollow head's width
        const int cap = static_cast<int>(1.8 * s);
        const int lineTop = st.lines[0].top, lineBottom = st.lines[4].bottom;
        for (const Stem& stem :
             FindStems(clean, lineTop - static_cast<int>(2 * s), lineBottom + static_cast<int>(2 * s),
                       static_cast<int>(3.3 * s), static_cast<int>(7 * s))) {
            if (stem.right - stem.left > 0.35 * s) continue;
            // a clef's stroke reaches far over and under the stave
            if (stem.top < lineTop - 1.5 * s && stem.bottom > lineBottom + 1.5 * s) continue;
            int leftBottom = 0, rightTop = 0, left = 0;
            for (int y = stem.bottom - static_cast<int>(0.7 * s); y <= stem.bottom; ++y)
                leftBottom = std::max(leftBottom, RunLeft(clean, stem.left, y, cap));
            for (int y = stem.top; y <= stem.top + static_cast<int>(0.7 * s); ++y)
                rightTop = std::max(rightTop, RunRight(clean, stem.right, y, cap));
            const bool up = leftBottom >= 0.6 * s;
            if (!up && rightTop < 0.6 * s) continue;
            for (int y = stem.top; y <= stem.bottom; ++y)
                left = std::max(left, RunLeft(clean, stem.left, y, cap));
            RECT box{stem.left - left, stem.top, stem.right, stem.bottom};
            if (up)
                box.bottom += static_cast<LONG>(0.5 * s);
            else
                box.top -= static_cast<LONG>(0.5 * s);
            // the accidentals of the chord join its box
            for (int k = 0; k < 3 && withAccidentals; ++k) {
                const int y0 = std::max(0, static_cast<int>(box.top - s)),
                          y1 = static_cast<int>(box.bottom + s);
                auto inked = [&](int x, int* a, int* b) {
                    bool any = false;
                    for (int y = y0; y <= y1; ++y)
                        if (clean.At(x, y)) {
                            if (!any) *a = y;
                            *b = y;
                            any = true;
                        }
                    return any;
                };
                int x = box.left - 1, a = 0, b = 0;
                while (x > box.left - 0.6 * s && x > 0 && !inked(x, &a, &b)) --x;
                if (x <= box.left - 0.6 * s || x <= 0) break;
                int blank = 0, lo = a, hi = b;
                for (; x > 0 && blank < 2; --x) {
                    if (inked(x, &a, &b)) {
                        blank = 0;
                        lo = std::min(lo, a);
                        hi = std::max(hi, b);
                    } else {
                        ++blank;
                    }
                }
                box.left = x + blank;
                box.top = std::min<LONG>(box.top, lo);
                box.bottom = std::max<LONG>(box.bottom, hi);
            }
            int right = box.left - 5, aleft = std::max(0, static_cast<int>(box.left - 3 * w / 2));
            int top = std::min<int>(box.top, lineTop), bottom = std::max<int>(box.bottom, lineBottom);
            if (!NarrowToGraceStem(page, s, w, &aleft, &top, &right, &bottom)) continue;
            crops.push_back(page.Cut(aleft, top, right, bottom));
            if (areas) {
                areas->push_back({aleft, top, right, bottom});
                areas->push_back({static_cast<int>(box.left), static_cast<int>(box.top),
                                  static_cast<int>(box.right), static_cast<int>(box.bottom)});
            }
        }
    }
    return crops;
}

namespace {

struct Box {
    int left, top, right, bottom;
};

// The bounding boxes of the eight-connected shapes of PAGE.
std::vector<Box> Shapes(const Bitmap& page) {
    std::vector<Box> boxes;
    std::vector<int> seen(page.ink.size(), 0);
    std::vector<int> stack;
    for (int y0 = 0; y0 < page.height; ++y0)
        for (int x0 = 0; x0 < page.width; ++x0) {
            if (!page.At(x0, y0) || seen[y0 * page.width + x0]) continue;
            int left = x0, right = x0, top = y0, bottom = y0;
            stack.assign(1, y0 * page.width + x0);
            seen[stack[0]] = 1;
            while (!stack.empty()) {
                const int p = stack.back();
                stack.pop_back();
                const int x = p % page.width, y = p / page.width;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (!page.At(nx, ny) || seen[ny * page.width + nx]) continue;
                        seen[ny * page.width + nx] = 1;
                        stack.push_back(ny * page.width + nx);
                    }
            }
            boxes.push_back({left, top, right, bottom});
        }
    return boxes;
}

bool Fits(const Box& b, double space, double tallest) {
    const int w = b.right - b.left + 1, h = b.bottom - b.top + 1;
    return h >= tallest * space && w >= space && h <= 6 * space && w <= 6 * space;
}

}  // namespace

std::vector<Bitmap> JumpCrops(const Bitmap& page, double space) {
    std::vector<Bitmap> crops;
    for (const Box& b : Shapes(page))
        if (Fits(b, space, 1.5)) crops.push_back(page.Cut(b.left, b.top, b.right, b.bottom));
    return crops;
}

std::vector<Bitmap> JumpCropsAboveStaves(const Bitmap& page, double tallest) {
    std::vector<Bitmap> crops;
    const std::vector<Stave> staves = FindStaves(page);
    for (const Box& b : Shapes(WithoutLines(page, staves)))
        for (const Stave& s : staves) {
            const int top = s.lines[0].top;
            if (b.bottom < top - 0.3 * s.space && b.top > top - 8 * s.space && Fits(b, s.space, tallest)) {
                crops.push_back(page.Cut(b.left, b.top, b.right, b.bottom));
                break;
            }
        }
    return crops;
}

Bitmap Roughen(const Bitmap& crop, double share, std::mt19937* random) {
    Bitmap out = crop;
    std::uniform_real_distribution<double> coin(0, 1);
    for (int y = 0; y < crop.height; ++y)
        for (int x = 0; x < crop.width; ++x) {
            const int v = crop.At(x, y);
            const bool edge = crop.At(x - 1, y) != v || crop.At(x + 1, y) != v || crop.At(x, y - 1) != v ||
                              crop.At(x, y + 1) != v;
            if (edge && coin(*random) < share) out.Set(x, y, !v);
        }
    return out;
}

void WriteSheet(const std::string& path, const std::vector<Bitmap>& crops) {
    int width = 4, height = 4;
    for (const Bitmap& c : crops) width += c.width + 4, height = std::max(height, c.height + 8);
    std::vector<std::uint32_t> pixels(static_cast<size_t>(width) * height, 0xffffffu);
    int at = 4;
    for (const Bitmap& c : crops) {
        for (int y = -1; y <= c.height; ++y)
            for (int x = -1; x <= c.width; ++x) {
                const bool frame = x < 0 || y < 0 || x == c.width || y == c.height;
                const std::uint32_t colour = frame ? 0xc0c0ffu : (c.At(x, y) ? 0u : 0xffffffu);
                pixels[static_cast<size_t>(y + 4) * width + at + x] = colour;
            }
        at += c.width + 4;
    }
    CBitmap bitmap;
    bitmap.CreateBitmap(width, height, 1, 32, pixels.data());
    bitmap.SaveAsPng(path);
}

void WritePlaces(const std::string& path, const Bitmap& page, const std::vector<Placed>& boxes, int rows) {
    const int width = page.width, height = std::min(rows, page.height);
    std::vector<std::uint32_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<size_t>(y) * width + x] = page.At(x, y) ? 0u : 0xffffffu;
    for (size_t i = 0; i < boxes.size(); ++i) {
        const Placed& b = boxes[i];
        const std::uint32_t colour = i % 2 ? 0x0000ffu : 0xff0000u;
        for (int y = b.top; y <= b.bottom; ++y)
            for (int x = b.left; x <= b.right; ++x)
                if ((y == b.top || y == b.bottom || x == b.left || x == b.right) && y >= 0 && y < height &&
                    x >= 0 && x < width)
                    pixels[static_cast<size_t>(y) * width + x] = colour;
    }
    CBitmap bitmap;
    bitmap.CreateBitmap(width, height, 1, 32, pixels.data());
    bitmap.SaveAsPng(path);
}

}  // namespace glyphtrain
