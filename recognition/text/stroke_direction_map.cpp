#include "recognition/text/stroke_direction_map.h"

#include <algorithm>
#include <cstddef>

void CStrokeDirectionMap::Clear() {
    width_ = height_ = 0;
    labels_.clear();
    for (auto& run : runs_) run.clear();
    std::fill(longest_, longest_ + 4, 0);
    picture_ = nullptr;
}

void CStrokeDirectionMap::Walk(const std::vector<signed char>& ink, int direction, int x, int y, int dx,
                               int dy) {
    // the pixels of the line from (x, y) along (dx, dy) to the picture's edge
    int n = dx > 0 ? width_ - x : height_;
    if (dy > 0) n = std::min(n, height_ - y);
    if (dy < 0) n = std::min(n, y + 1);
    if (n <= 0) return;
    const std::ptrdiff_t step = dy * width_ + dx;
    const signed char* pixel = ink.data() + y * width_ + x;
    std::uint16_t* run = runs_[direction].data() + y * width_ + x;
    int i = 0;
    while (i < n) {
        const signed char value = pixel[i * step];
        int j = i + 1;
        while (j < n && pixel[j * step] == value) ++j;
        if (value) {
            const auto length = static_cast<std::uint16_t>(j - i);
            for (int k = i; k < j; ++k) run[k * step] = length;
        }
        i = j;
    }
}

void CStrokeDirectionMap::Bind(const CPictureInterface& picture) {
    Bind(GlyphPixels::Of(picture));
    picture_ = &picture;
}

void CStrokeDirectionMap::Bind(const GlyphPixels& pixels) {
    picture_ = nullptr;
    const int w = pixels.w, h = pixels.h;
    if (w != width_ || h != height_ || labels_.size() != static_cast<size_t>(w) * h) {
        width_ = w;
        height_ = h;
        labels_.assign(static_cast<size_t>(w) * h, 0);
        for (auto& run : runs_) run.assign(static_cast<size_t>(w) * h, 0);
    }
    for (auto& run : runs_) std::fill(run.begin(), run.end(), 0);
    std::fill(longest_, longest_ + 4, 0);
    std::vector<signed char>& ink = ink_;
    ink.resize(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < ink.size(); ++i) ink[i] = pixels.v[i] > 0 ? 1 : 0;

    for (int x = 0; x < w; ++x) Walk(ink, kVertical, x, 0, 0, 1);
    for (int y = 0; y < h; ++y) Walk(ink, kHorizontal, 0, y, 1, 0);
    for (int y = 1; y < h; ++y) Walk(ink, kFalling, 0, y, 1, 1);
    for (int x = 0; x < w; ++x) Walk(ink, kFalling, x, 0, 1, 1);
    for (int y = 0; y < h; ++y) Walk(ink, kRising, 0, y, 1, -1);
    for (int x = 1; x < w; ++x) Walk(ink, kRising, x, h - 1, 1, -1);

    const std::uint16_t *v = runs_[0].data(), *hz = runs_[1].data(), *f = runs_[2].data(),
                        *r = runs_[3].data();
    std::uint16_t top[4] = {0, 0, 0, 0};
    for (int i = 0; i < w * h; ++i) {
        if (!ink[i]) {
            labels_[i] = 0;
            continue;
        }
        const std::uint16_t runs[4] = {v[i], hz[i], f[i], r[i]};
        int best = kVertical;
        for (int d = 0; d < 4; ++d) {
            if (runs[d] > runs[best]) best = d;
            if (runs[d] > top[d]) top[d] = runs[d];
        }
        labels_[i] = static_cast<std::uint8_t>(best + 1);
    }
    for (int d = 0; d < 4; ++d) longest_[d] = top[d];
}
