/*
 * Turns ink into candidate regions, by cutting one-dimensional profiles into inclusive index spans
 * and by labelling connected pieces in a small bitmap. The functions share no state: each works on
 * the arrays its caller passes in. CutAtValleys reads slopes, so the smoothing pass belongs before
 * it, while the other two profile functions compare values with a threshold. The bitmap path runs
 * in two stages: WindowGlyphs fills in the holes sorted by their top row, and FigureEights relies
 * on that order when it pairs a hole with a later one.
 */
#include "recognition/page/clef_spans.h"

#include <algorithm>
#include <utility>
#include <vector>

int FindSpanAboveLevel(const std::int16_t* profile, int count, int level, int* position, int* end,
                       int* peak) {
    // The start column must itself exceed the level. On failure the function returns before any
    // output is written, so the caller's values survive.
    const int at = *position;
    if (at < 0 || at >= count || profile[at] <= level) return -1;
    int best = profile[at], bestAt = at;
    int first = at;
    // Leftwards no dip is tolerated: the first column at or below the level ends the span.
    while (first - 1 >= 0 && profile[first - 1] > level) {
        --first;
        if (profile[first] > best) best = profile[first], bestAt = first;
    }
    int last = at, dips = 0;
    for (int i = at + 1; i < count; ++i) {
        const int v = profile[i];
        if (v > level) {
            last = i;
            // Columns above the level pay back the dip count quickly: three dips followed by one
            // good column leave 3 / 4 = 0.
            dips /= 4;
            if (v > best) best = v, bestAt = i;
            continue;
        }
        // A dip must stay above five sixths of the level and the running count within a quarter of
        // it. With level 12, a value of 10 ends the span at once (60 <= 60), while 11 is tolerated
        // three times and the fourth in a row ends it. Because last moves only on columns above
        // the level, trailing dips are left out of the span.
        if (6 * v <= 5 * level) break;
        if (++dips > level / 4) break;
    }
    *position = first;
    *end = last;
    *peak = bestAt;
    return best;
}

void SmoothProfile121(std::int16_t* profile, int count) {
    if (count < 3) return;
    // The sums need the unsmoothed left neighbour, which the in-place write has already replaced,
    // hence the copy. Adding 2 before dividing rounds: 0, 4, 1 gives 11 / 4 = 2.
    std::vector<std::int16_t> was(profile, profile + count);
    for (int i = 1; i + 1 < count; ++i)
        profile[i] = static_cast<std::int16_t>((was[i - 1] + 2 * was[i] + was[i + 1] + 2) / 4);
}

int CutAtValleys(const std::int16_t* profile, int count, int floor, int (*spans)[2], int capacity) {
    int n = 0;
    // Trims the ends down to columns above the floor. A piece with no such column vanishes, and
    // pieces beyond the capacity are dropped without notice.
    auto add = [&](int a, int b) {
        while (a <= b && profile[a] <= floor) ++a;
        while (b >= a && profile[b] <= floor) --b;
        if (a <= b && n < capacity) {
            spans[n][0] = a;
            spans[n][1] = b;
            ++n;
        }
    };
    int start = 0;
    bool falling = false;
    int lowest = 0;
    for (int i = 0; i < count; ++i) {
        if (falling && profile[i] < profile[lowest]) lowest = i;
        // A slope is a change of at least 3 over two or three columns, so single-step jitter does
        // not count. Near the left end, where no such column exists, the step is 0.
        auto step = [&](int back) { return i >= back ? profile[i] - profile[i - back] : 0; };
        const bool rise = step(2) >= 3 || step(3) >= 3;
        const bool fall = step(2) <= -3 || step(3) <= -3;
        if (fall && !falling) {
            falling = true;
            lowest = i;
        } else if (rise && falling) {
            // a fall turned into a rise: the candidate ends in the valley
            add(start, lowest - 1);
            // The valley column opens the next candidate, so spans never overlap. For 0 5 9 6 2 2
            // 7 9 4 with floor 1, the fall is seen at index 4 and the rise at 6, giving [1, 3] and
            // [4, 8].
            start = lowest;
            falling = false;
        }
    }
    add(start, count - 1);
    return n;
}

int InkBlobs(const std::int16_t* profile, int count, int floor, int join, int (*spans)[2], int capacity) {
    int n = 0;
    for (int i = 0; i < count; ++i) {
        if (profile[i] <= floor) continue;
        int last = i;
        while (last + 1 < count && profile[last + 1] > floor) ++last;
        // The gap counts the columns strictly between two runs: with join 2, [3, 5] and [8, 9]
        // have 8 - 5 - 1 = 2 and become [3, 9]. This test precedes the capacity test, so the last
        // span can still grow when the array is full.
        if (n > 0 && i - spans[n - 1][1] - 1 <= join) {
            spans[n - 1][1] = last;
        } else if (n < capacity) {
            spans[n][0] = i;
            spans[n][1] = last;
            ++n;
        }
        i = last;
    }
    return n;
}

std::vector<WindowGlyph> WindowGlyphs(const std::vector<std::uint8_t>& ink, int width, int height,
                                      std::vector<int>* glyphOf) {
    std::vector<WindowGlyph> glyphs;
    // A buffer too short for the stated size gives no glyphs, and glyphOf is then left untouched.
    if (width <= 0 || height <= 0 || ink.size() < static_cast<std::size_t>(width) * height) return glyphs;
    const auto at = [width](int x, int y) { return static_cast<std::size_t>(y) * width + x; };
    std::vector<int> label(static_cast<std::size_t>(width) * height, -1);
    std::vector<std::pair<int, int>> stack;
    for (int y0 = 0; y0 < height; ++y0)
        for (int x0 = 0; x0 < width; ++x0) {
            if (!ink[at(x0, y0)] || label[at(x0, y0)] >= 0) continue;
            const int id = static_cast<int>(glyphs.size());
            WindowGlyph g;
            g.box = {x0, y0, x0, y0};
            // Pixels are labelled when pushed, not when popped, so none enters the stack twice and
            // the pixel count stays exact.
            label[at(x0, y0)] = id;
            stack.assign(1, {x0, y0});
            while (!stack.empty()) {
                const auto [x, y] = stack.back();
                stack.pop_back();
                ++g.pixels;
                g.box.left = std::min(g.box.left, x), g.box.right = std::max(g.box.right, x);
                g.box.top = std::min(g.box.top, y), g.box.bottom = std::max(g.box.bottom, y);
                if (x == 0 || y == 0 || x == width - 1 || y == height - 1) g.atBorder = true;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
                        if (!ink[at(nx, ny)] || label[at(nx, ny)] >= 0) continue;
                        label[at(nx, ny)] = id;
                        stack.emplace_back(nx, ny);
                    }
            }
            glyphs.push_back(g);
        }
    // The holes: inside each glyph's box, the white pieces (everything but the glyph's own ink)
    // that do not reach the box's edge.
    for (std::size_t id = 0; id < glyphs.size(); ++id) {
        WindowGlyph& g = glyphs[id];
        const int l = g.box.left, t = g.box.top, w = g.box.right - l + 1, h = g.box.bottom - t + 1;
        std::vector<char> seen(static_cast<std::size_t>(w) * h, 0);
        // Ink of another glyph counts as white here, so a separate dot inside a ring is part of
        // the ring's hole and does not split it.
        const auto white = [&](int x, int y) { return label[at(l + x, t + y)] != static_cast<int>(id); };
        for (int y0 = 0; y0 < h; ++y0)
            for (int x0 = 0; x0 < w; ++x0) {
                if (!white(x0, y0) || seen[static_cast<std::size_t>(y0) * w + x0]) continue;
                WindowGlyph::Box hole{x0, y0, x0, y0};
                bool open = false;
                seen[static_cast<std::size_t>(y0) * w + x0] = 1;
                stack.assign(1, {x0, y0});
                while (!stack.empty()) {
                    const auto [x, y] = stack.back();
                    stack.pop_back();
                    hole.left = std::min(hole.left, x), hole.right = std::max(hole.right, x);
                    hole.top = std::min(hole.top, y), hole.bottom = std::max(hole.bottom, y);
                    if (x == 0 || y == 0 || x == w - 1 || y == h - 1) open = true;
                    // Four neighbours for white against eight for ink: an outline joined only
                    // diagonally still closes its hole, since white cannot slip through the
                    // corner.
                    const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
                    for (const auto& n : next) {
                        if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h) continue;
                        char& s = seen[static_cast<std::size_t>(n[1]) * w + n[0]];
                        if (s || !white(n[0], n[1])) continue;
                        s = 1;
                        stack.emplace_back(n[0], n[1]);
                    }
                }
                if (!open) g.holes.push_back({l + hole.left, t + hole.top, l + hole.right, t + hole.bottom});
            }
        std::sort(g.holes.begin(), g.holes.end(),
                  [](const WindowGlyph::Box& a, const WindowGlyph::Box& b) { return a.top < b.top; });
    }
    if (glyphOf) *glyphOf = std::move(label);
    return glyphs;
}

std::vector<WindowGlyph::Box> FigureEights(const std::vector<WindowGlyph>& glyphs, int maxSide, int maxGap) {
    std::vector<WindowGlyph::Box> out;
    const auto small = [maxSide](const WindowGlyph::Box& b) {
        // The boxes are inclusive, so a difference below maxSide admits sides of up to maxSide
        // pixels.
        return b.right - b.left < maxSide && b.bottom - b.top < maxSide;
    };
    for (const WindowGlyph& g : glyphs)
        for (std::size_t i = 0; i < g.holes.size(); ++i) {
            const WindowGlyph::Box& upper = g.holes[i];
            if (!small(upper)) continue;
            for (std::size_t j = i + 1; j < g.holes.size(); ++j) {
                const WindowGlyph::Box& lower = g.holes[j];
                if (!small(lower) || lower.top <= upper.bottom || lower.top - upper.bottom - 1 > maxGap)
                    continue;
                if (upper.left > lower.right || lower.left > upper.right) continue;
                out.push_back({std::min(upper.left, lower.left), upper.top,
                               std::max(upper.right, lower.right), lower.bottom});
                // An upper hole pairs with the first lower one that fits. Three holes in a column
                // can therefore yield two boxes that share the middle hole.
                break;
            }
        }
    return out;
}
