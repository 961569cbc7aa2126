#include "recognition/page/clef_spans.h"

#include <vector>

int FindSpanAboveLevel(const std::int16_t* profile, int count, int level, int* position, int* end,
                       int* peak) {
    const int at = *position;
    if (at < 0 || at >= count || profile[at] <= level) return -1;
    int best = profile[at], bestAt = at;
    int first = at;
    while (first - 1 >= 0 && profile[first - 1] > level) {
        --first;
        if (profile[first] > best) best = profile[first], bestAt = first;
    }
    int last = at, dips = 0;
    for (int i = at + 1; i < count; ++i) {
        const int v = profile[i];
        if (v > level) {
            last = i;
            dips /= 4;
            if (v > best) best = v, bestAt = i;
            continue;
        }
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
    std::vector<std::int16_t> was(profile, profile + count);
    for (int i = 1; i + 1 < count; ++i)
        profile[i] = static_cast<std::int16_t>((was[i - 1] + 2 * was[i] + was[i + 1] + 2) / 4);
}

int CutAtValleys(const std::int16_t* profile, int count, int floor, int (*spans)[2], int capacity) {
    int n = 0;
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
        auto step = [&](int back) { return i >= back ? profile[i] - profile[i - back] : 0; };
        const bool rise = step(2) >= 3 || step(3) >= 3;
        const bool fall = step(2) <= -3 || step(3) <= -3;
        if (fall && !falling) {
            falling = true;
            lowest = i;
        } else if (rise && falling) {
            // a fall turned into a rise: the candidate ends in the valley
            add(start, lowest - 1);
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
