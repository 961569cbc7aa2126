#include "recognition/text/stroke_direction_map.h"

#include <algorithm>

void CStrokeDirectionMap::Clear() {
    width_ = height_ = 0;
    labels_.clear();
    for (auto& run : runs_) run.clear();
    std::fill(longest_, longest_ + 4, 0);
    picture_ = nullptr;
}

void CStrokeDirectionMap::Walk(const std::vector<signed char>& ink, int direction, int x, int y, int dx,
                               int dy) {
    std::vector<int>& run = runs_[direction];
    auto inside = [&](int px, int py) { return px >= 0 && px < width_ && py >= 0 && py < height_; };
    while (inside(x, y)) {
        const bool isInk = ink[y * width_ + x] != 0;
        int length = 0, ex = x, ey = y;
        while (inside(ex, ey) && (ink[ey * width_ + ex] != 0) == isInk) ex += dx, ey += dy, ++length;
        if (isInk)
            for (int k = 0, px = x, py = y; k < length; ++k, px += dx, py += dy)
                run[py * width_ + px] = length;
        x = ex;
        y = ey;
    }
}

void CStrokeDirectionMap::Bind(const CPictureInterface& picture) {
    picture_ = &picture;
    const int w = std::max(0, picture.GetWidth()), h = std::max(0, picture.GetHeight());
    if (w != width_ || h != height_ || labels_.size() != static_cast<size_t>(w) * h) {
        width_ = w;
        height_ = h;
        labels_.assign(static_cast<size_t>(w) * h, 0);
        for (auto& run : runs_) run.assign(static_cast<size_t>(w) * h, 0);
    } else {
        std::fill(labels_.begin(), labels_.end(), 0);
        for (auto& run : runs_) std::fill(run.begin(), run.end(), 0);
    }
    std::fill(longest_, longest_ + 4, 0);
    std::vector<signed char> ink(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ink[y * w + x] = picture.GetPixel(x, y) > 0 ? 1 : 0;

    for (int x = 0; x < w; ++x) Walk(ink, kVertical, x, 0, 0, 1);
    for (int y = 0; y < h; ++y) Walk(ink, kHorizontal, 0, y, 1, 0);
    for (int y = 1; y < h; ++y) Walk(ink, kFalling, 0, y, 1, 1);
    for (int x = 0; x < w; ++x) Walk(ink, kFalling, x, 0, 1, 1);
    for (int y = 0; y < h; ++y) Walk(ink, kRising, 0, y, 1, -1);
    for (int x = 1; x < w; ++x) Walk(ink, kRising, x, h - 1, 1, -1);

    for (int i = 0; i < w * h; ++i) {
        if (!ink[i]) continue;
        int best = kVertical;
        for (int d = 0; d < 4; ++d) {
            if (runs_[d][i] > runs_[best][i]) best = d;
            longest_[d] = std::max(longest_[d], runs_[d][i]);
        }
        labels_[i] = best + 1;
    }
}
