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

namespace {

// For every pixel of a picture W wide and H high, the ink reached from it going against the
// direction (dx, dy), itself included: 0 on background. Rows are taken so that the neighbour a
// pixel counts on is counted before it (DY > 0: from the top; DY < 0: from the bottom).
void CountBack(const signed char* __restrict ink, std::uint16_t* __restrict count, int w, int h, int dx,
               int dy) {
    if (dy == 0) {
        for (int y = 0; y < h; ++y) {
            const signed char* in = ink + y * w;
            std::uint16_t* out = count + y * w;
            int c = 0;
            if (dx > 0)
                for (int x = 0; x < w; ++x) out[x] = static_cast<std::uint16_t>(c = (c + 1) * in[x]);
            else
                for (int x = w - 1; x >= 0; --x) out[x] = static_cast<std::uint16_t>(c = (c + 1) * in[x]);
        }
        return;
    }
    for (int k = 0; k < h; ++k) {
        const int y = dy > 0 ? k : h - 1 - k;
        const signed char* in = ink + y * w;
        std::uint16_t* out = count + y * w;
        if (k == 0) {
            for (int x = 0; x < w; ++x) out[x] = static_cast<std::uint16_t>(in[x]);
            continue;
        }
        const std::uint16_t* prev = count + (y - dy) * w;  // the row counted before
        // the neighbour of x lies at x - dx in that row; outside the picture it counts 0
        const int from = dx > 0 ? 1 : 0, to = dx < 0 ? w - 1 : w;
        if (dx > 0) out[0] = static_cast<std::uint16_t>(in[0]);
        if (dx < 0) out[w - 1] = static_cast<std::uint16_t>(in[w - 1]);
        for (int x = from; x < to; ++x) out[x] = static_cast<std::uint16_t>((prev[x - dx] + 1) * in[x]);
    }
}

}  // namespace

void CStrokeDirectionMap::Measure(int direction, int dx, int dy) {
    const int w = width_, h = height_;
    std::uint16_t* run = runs_[direction].data();
    std::uint16_t* ahead = back_.data();
    CountBack(ink_.data(), run, w, h, dx, dy);      // the ink behind each pixel
    CountBack(ink_.data(), ahead, w, h, -dx, -dy);  // and the ink ahead of it
    const signed char* ink = ink_.data();
    for (int i = 0; i < w * h; ++i) run[i] = static_cast<std::uint16_t>((run[i] + ahead[i] - 1) * ink[i]);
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
    std::fill(longest_, longest_ + 4, 0);
    std::vector<signed char>& ink = ink_;
    ink.resize(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < ink.size(); ++i) ink[i] = pixels.v[i] > 0 ? 1 : 0;

    back_.resize(static_cast<size_t>(w) * h);
    Measure(kVertical, 0, 1);
    Measure(kHorizontal, 1, 0);
    Measure(kFalling, 1, 1);
    Measure(kRising, 1, -1);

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
