// The time signature of one stave: the glyph right of a box (a common-time C, a cut-time C crossed
// by a stroke, or two numbers above each other), the probe that tells a box holding one from an
// accidental, and the checks that turn away barlines and confirm the two signs across a system.
// Ranges of rows or columns "from A to B" include both ends.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "recognition/driver/page_recognizer.h"

namespace {

// A column or row profile with its figures; what lies outside the page counts 0.
struct Profile {
    std::vector<std::int16_t> values;
    int minimum = 0, maximum = 0, mean = 0;

    int Size() const { return static_cast<int>(values.size()); }
    int operator[](int i) const { return values[static_cast<std::size_t>(i)]; }
    bool HasZero() const { return Size() > 0 && minimum == 0; }
};

Profile MeasureProfile(const CRleImage& rle, int width, int height, bool rows, int left, int top, int right,
                       int bottom) {
    Profile p;
    p.values.assign(static_cast<std::size_t>(std::max(0, rows ? bottom - top : right - left)), 0);
    const int l = std::max(left, 0), t = std::max(top, 0), r = std::min(right, width),
              b = std::min(bottom, height);
    if (l < r && t < b && !p.values.empty()) {
        Rect16 clipped;
        MakeRect16(&clipped, l, t, r, b);
        std::vector<std::int16_t> part(static_cast<std::size_t>(rows ? b - t : r - l), 0);
        int mn = 0, mx = 0, mean = 0;
        if (rows)
            rle.RowRunProfile(clipped, &mn, &mx, &mean, part.data());
        else
            rle.ColumnRunProfile(clipped, &mn, &mx, &mean, part.data());
        std::copy(part.begin(), part.end(), p.values.begin() + (rows ? t - top : l - left));
    }
    if (p.values.empty()) return p;
    long sum = 0;
    p.minimum = p.maximum = p.values[0];
    for (const std::int16_t v : p.values) {
        p.minimum = std::min<int>(p.minimum, v);
        p.maximum = std::max<int>(p.maximum, v);
        sum += v;
    }
    const long n = p.Size();
    p.mean = static_cast<int>((2 * sum + n) / (2 * n));
    return p;
}

// From FROM on, the first index whose value falls to THRESHOLD or below, the threshold raised to
// three quarters of every larger value passed; the profile's size when none does.
int FollowRun(const Profile& p, int from, int threshold) {
    int i = std::max(from, 0);
    for (; i < p.Size(); ++i) {
        if (p[i] <= threshold) break;
        threshold = std::max(threshold, 3 * p[i] / 4);
    }
    return i;
}

// The values above 0.
int InkedRows(const Profile& p) {
    int n = 0;
    for (int i = 0; i < p.Size(); ++i) n += p[i] > 0;
    return n;
}

// From FROM on, the first index whose value exceeds LEVEL; the profile's size when none does.
int NextAbove(const Profile& p, int from, int level) {
    int i = std::max(from, 0);
    while (i < p.Size() && p[i] <= level) ++i;
    return i;
}

// The time-signature glyphs of one stave.
class TimeGlyphs {
public:
    TimeGlyphs(const CPageRecognizer& page, int stave)
        : page_(page), stave_(stave), record_(page.Staves()->staves[stave]), u_(page.Unit()) {
        H_ = record_.columns[0].y[4] - record_.columns[0].y[0];
    }

    int Height() const { return H_; }

    Profile Columns(int left, int top, int right, int bottom) const {
        return MeasureProfile(page_.Rle(), page_.Width(), page_.Height(), false, left, top, right, bottom);
    }
    Profile Rows(int left, int top, int right, int bottom) const {
        return MeasureProfile(page_.Rle(), page_.Width(), page_.Height(), true, left, top, right, bottom);
    }
    // The rows within D of Y over LEFT .. RIGHT - 1.
    Profile Band(int left, int right, int y, int d) const { return Rows(left, y - d, right, y + d + 1); }

    void LinesAt(int x, int L[5]) const {
        std::int32_t ys[5];
        page_.GetStaffLinesAt(&x, ys, record_);
        for (int i = 0; i < 5; ++i) L[i] = ys[i];
    }

    // The time signature right of AFTER: its code, *FOUND its box.
    int Search(const Rect16& after, Rect16* found) const {
        const int left = after.right + 2 * u_;
        const int right = std::min(after.right + 2 * H_, page_.Width() - u_);
        return Glyph(left, right, found);
    }

    // Steps two to five: the glyph starting in the window LEFT .. RIGHT - 1.
    int Glyph(int wl0, int wr0, Rect16* found) const {
        if (H_ < 8 || wr0 - wl0 < 2) return 0;
        int L[5];
        LinesAt(wl0, L);
        const int H = H_, u = u_;
        const int d = (H + 8) / 16;

        // the glyph's start and the end of its first dark stroke
        const Profile p = Columns(wl0, L[1], wr0, L[3] + 1);
        const int mx = p.maximum;
        if (mx <= 0) return 0;
        const int k = NextAbove(p, 0, mx - mx / 4);
        if (k >= p.Size()) return 0;
        const int a = k + 1 < p.Size() ? FollowRun(p, k + 1, std::min(p[k + 1], mx - mx / 4)) : p.Size();
        const int wl = std::max(wl0, wl0 + k - H / 4);
        const int wr = std::min(wl0 + k + H / 2, page_.Width());
        const int kx = wl0 + k, ax = wl0 + a;

        // cut time: a stroke over the middle of the stave with the back of a C left of it
        const int bandTop = L[1] - (H + 4) / 8, bandBottom = L[3] + (H + 4) / 8;
        const int h = bandBottom - bandTop;
        const Profile c = Columns(wl, bandTop, wr, bandBottom);
        bool full = false;
        if (c.Size() > 0 && c.maximum > 0 && c.maximum >= h - H / 8) {
            full = c.maximum >= h - H / 16;
            int s0 = 0;
            while (c[s0] != c.maximum) ++s0;
            int sl = s0, sr = s0 + 1;
            for (int t = c.maximum / 2; sl > 0 && c[sl - 1] >= t; --sl) t = std::max(t, 3 * c[sl - 1] / 4);
            for (int t = c.maximum / 2; sr < c.Size() && c[sr] >= t; ++sr) t = std::max(t, 3 * c[sr] / 4);
            const int slx = wl + sl, srx = wl + sr;
            if (ax < slx && srx - slx < 2 * u) {
                const int start = NextAbove(c, sr + u / 2, H / 4);
                const int R = start < c.Size() ? FollowRun(c, start, H / 4) : -1;
                const int rx = wl + R;
                if (R > 0 && rx > srx) {
                    const int lim = u + (u + 1) / 2;
                    const Profile top = Band(wl, rx, (L[0] + L[1] + 1) / 2, d);
                    const Profile bottom = Band(wl, rx, (L[3] + L[4] + 1) / 2, d);
                    // the mouth of the C opens right of the stroke
                    if (top.minimum < lim && top.mean < lim && bottom.minimum < lim && bottom.mean < lim &&
                        Rows(srx, L[1], rx, L[3] + 1).HasZero()) {
                        MakeRect16(found, std::min(kx, slx), bandTop - d, rx, bandBottom + d + 1);
                        return 2;
                    }
                }
            }
        }

        // common time: the C's back, its open middle and the tips of its arcs
        if (!full && a - k >= 1 && a < p.Size()) {
            int j = a + u / 2, smallest = j < p.Size() ? p[j] : 0;
            while (j < p.Size() && p[j] <= 2 * smallest) smallest = std::min(smallest, p[j++]);
            const int R = j;
            const int i = R < p.Size() ? FollowRun(p, R, 2 * smallest) : R;
            if (a < R && R < i && R - a <= (H + 2) / 4 && i - k <= (H + 1) / 2) {
                const int bl = wl, br = wl0 + i;
                const Profile top = Band(bl - u, br + u, (L[0] + L[1] + 1) / 2, d);
                const Profile bottom = Band(bl - u, br + u, (L[3] + L[4] + 1) / 2, d);
                // the C crosses both lines: the rows just inside them hold its two sides
                const Profile line1 = Rows(bl - u, L[1], br + u, L[1] + d + 1);
                const Profile line3 = Rows(bl - u, L[3] - d, br + u, L[3] + 1);
                const int half = (2 * d + 1) / 2;
                if (top.HasZero() && top.mean < u && bottom.HasZero() && bottom.mean < u &&
                    line1.minimum > u && line1.mean > u && line3.minimum > u && line3.mean > u &&
                    Columns(kx, L[1] - d, std::max(ax, kx + u), L[1] + d + 1).maximum > half &&
                    InkedRows(Band(kx, std::max(ax, kx + u), L[3], d)) > half) {
                    bool common = Rows(br - 2 * u, L[1], br + u, L[3] + 1).HasZero();
                    if (!common) {
                        const Profile b1 = Band(bl, br, L[1], d), b3 = Band(bl, br, L[3], d);
                        common = b3.maximum < b1.maximum && b3.mean < b1.mean;
                    }
                    if (common) {
                        MakeRect16(found, kx, L[0] - d, br, L[4] + d + 1);
                        return 4;
                    }
                }
            }
        }

        // numbers: glyphs starting together above and below the middle line
        const Profile upper = Columns(wl, L[0], wr, L[2] + 1);
        const Profile lower = Columns(wl, L[2], wr, L[4] + 1);
        int su = NextAbove(upper, 0, H / 4), sb = NextAbove(lower, 0, H / 4);
        while (su < upper.Size() && sb < lower.Size()) {
            if (std::abs(su - sb) < H / 4) return Numbers(wl, (su + sb) / 2, L, found);
            if (su < sb)
                su = NextAbove(upper, FollowRun(upper, su, H / 4), H / 4);
            else
                sb = NextAbove(lower, FollowRun(lower, sb, H / 4), H / 4);
        }
        return 0;
    }

    // The numbers whose glyphs start about WL + M.
    int Numbers(int wl, int m, const int L[5], Rect16* found) const {
        const int H = H_, u = u_;
        const int d = (H + 8) / 16;
        const int bl = std::max(wl, wl + m - H / 4), br = std::min(wl + m + H / 2, page_.Width());
        const Profile col = Columns(bl, L[0], br, L[4] + 1);
        if (col.Size() < 2) return 0;
        const int threshold = col.minimum + std::max(1, col.minimum / 4);
        const int mid = col.Size() / 2;
        int left = mid, right = mid;
        while (left > 0 && col[left - 1] > threshold) --left;
        while (right < col.Size() && col[right] > threshold) ++right;
        if (right - left < H / 4)
            for (int j = right; j < std::min(col.Size(), right + 3 * u); ++j)
                if (col[j] > threshold) right = j + 1;
        if (right - left < H / 8) return 0;
        const int gl = bl + left, gr = bl + right;
        // nothing above or below the stave, ink in every space, no column through the stave
        if (!Band(gl - u, gr + u, L[0] - (H + 4) / 8, d).HasZero()) return 0;
        if (!Band(gl - u, gr + u, L[4] + (H + 4) / 8, d).HasZero()) return 0;
        for (int s = 0; s < 4; ++s)
            if (Band(gl, gr, (L[s] + L[s + 1] + 1) / 2, d).maximum <= 0) return 0;
        std::vector<std::int16_t> runs(static_cast<std::size_t>(gr - gl));
        int longest = 0, shortest = 0;
        page_.ColumnRunLengths(gl, gr, L[2], runs.data(), &longest, &shortest);
        if (longest >= (L[4] + 1 - L[0]) - H / 16) return 0;
        Rect16 box;
        MakeRect16(&box, gl, L[0] - u, gr, L[4] + u + 1);
        if (!page_.PrecheckTimeDigits(box, stave_)) return 0;
        int numerator = 0, denominator = 0;
        if (!page_.ReadTimeFraction(box, stave_, &numerator, &denominator)) return 0;
        *found = box;
        return numerator * 256 + denominator;
    }

private:
    const CPageRecognizer& page_;
    int stave_;
    const StaveRecord& record_;
    int u_;
    int H_ = 0;
};

bool ValidStave(const StaveList* staves, int stave) {
    return staves && stave >= 0 && stave < staves->count && staves->staves[stave].columnCount > 0;
}

}  // namespace

int CPageRecognizer::RecognizeStaveTimeSignature(Rect16* box, int stave) {
    if (!box || !ValidStave(staves_, stave)) return 0;
    Rect16 found;
    const int code = TimeGlyphs(*this, stave).Search(*box, &found);
    if (code != 0) *box = found;
    return code;
}

int CPageRecognizer::ProbeTimeSignature(const Rect16& box, int stave) {
    if (!ValidStave(staves_, stave) || IsRectEmpty16(box)) return 0;
    // the glyph tests on the box itself, without the search for where a glyph starts
    const TimeGlyphs glyphs(*this, stave);
    Rect16 found;
    const int code = glyphs.Glyph(box.left, box.right, &found);
    // numbers that begin right of the box belong to a sign after it, not to the box
    if (code > 255) return found.left < box.right ? code : 0;
    if (code != 2 && code != 4) return code;
    // a sign must hold up as the system's check would have it: a sharp's two strokes are no cut C
    const int unit = Unit();
    std::int32_t L[5];
    int x = found.left - 2 * unit;
    GetStaffLinesAt(&x, L, staves_->staves[stave]);
    Rect16 widened;
    MakeRect16(&widened, found.left - 2 * unit, L[0] - 2 * unit, found.right + 2 * unit, L[4] + 2 * unit + 1);
    const bool confirmed = code == 2 ? VerifyCutTime(widened, L) : VerifyCommonTime(widened, L);
    return confirmed ? code : 0;
}

int CPageRecognizer::PrecheckTimeDigits(const Rect16& box, int stave) const {
    if (!ValidStave(staves_, stave)) return 0;
    const TimeGlyphs glyphs(*this, stave);
    const int u = Unit(), H = glyphs.Height();
    const Profile p = glyphs.Columns(box.left - u, box.top, box.right + u, box.bottom);
    if (p.maximum <= H - H / 8) return 1;
    const int strong = p.maximum - p.maximum / 4;
    // the first two runs of columns above the mean, with their peaks
    auto run = [&](int from, int* start, int* end, int* peak) {
        *start = NextAbove(p, from, p.mean);
        *end = *start;
        *peak = 0;
        while (*end < p.Size() && p[*end] > p.mean) *peak = std::max(*peak, p[(*end)++]);
        return *start < p.Size();
    };
    int s1 = 0, e1 = 0, peak1 = 0, s2 = 0, e2 = 0, peak2 = 0;
    if (!run(0, &s1, &e1, &peak1)) return 1;
    const bool second = run(e1, &s2, &e2, &peak2);
    if (e1 - s1 < u && !second && peak1 > strong) return 0;
    if (second && e2 - s2 < u + u / 2 && peak1 > strong && peak2 > strong) return 0;
    return 1;
}

bool CPageRecognizer::VerifyCommonTime(const Rect16& box, const std::int32_t* lines) const {
    const std::int32_t* L = lines;
    const int H = L[4] - L[0], d = (H + 8) / 16, u = Unit();
    auto rows = [&](int left, int right, int top, int bottom) {
        return MeasureProfile(rle_, Width(), Height(), true, left, top, right, bottom + 1);
    };
    auto columns = [&](int left, int right, int top, int bottom) {
        return MeasureProfile(rle_, Width(), Height(), false, left, top, right, bottom + 1);
    };
    // an empty space: its rows' rounded mean 0, or so once its ends are trimmed
    auto emptySpace = [&](int top, int bottom) {
        if (rows(box.left, box.right, top, bottom).mean == 0) return true;
        const int trim = (u + 2) / 4;
        return rows(box.left, box.right, top + trim, bottom - trim).mean == 0;
    };
    auto level = [&](int top, int bottom) {
        const Profile p = columns(box.left, box.right, top, bottom);
        return p.maximum <= p.mean + 4;
    };
    if (!emptySpace(L[0] + d, L[1] - d) || !level(L[0] + (H + 4) / 8, L[1])) return false;
    if (!emptySpace(L[3] + d, L[4] - d) || !level(L[3], L[4] - (H + 4) / 8)) return false;
    if (rows(box.left, box.right, L[1] + d, L[3] - d).mean < d) return false;
    const int middle = (box.left + box.right) / 2;
    const Profile right = columns(middle, box.right, L[2] + d, L[3]);
    if (right.maximum < right.mean + 2) return false;
    return !rows(box.left, middle, L[1], L[2]).HasZero() && !rows(box.left, middle, L[2], L[3]).HasZero();
}

bool CPageRecognizer::VerifyCutTime(const Rect16& box, const std::int32_t* lines) const {
    const std::int32_t* L = lines;
    const int H = L[4] - L[0], w = (H + 4) / 8, e = (H + 8) / 16, u = Unit();
    const Profile p =
        MeasureProfile(rle_, Width(), Height(), false, box.left, box.top, box.right, box.bottom);
    if (p.Size() == 0 || p.maximum < L[3] - L[0]) return false;
    int s0 = 0;
    while (p[s0] != p.maximum) ++s0;
    int s1 = s0;
    while (s1 < p.Size() && p[s1] == p.maximum) ++s1;
    int back = 0;
    for (int i = 0; i < s0; ++i) back = std::max(back, p[i]);
    if (back < (H + 4) / 4) return false;
    const int tolerance = std::max((u + 1) / 2, s1 - s0);
    // the stroke sticks out of the C (whose top and bottom lie at the second and fourth line
    // or beyond) by at least E rows, at the stroke
    auto sticksOut = [&](int top, int bottom, int inside) {
        const Profile q = MeasureProfile(rle_, Width(), Height(), false, box.left, top, box.right, bottom);
        if (q.maximum < inside + e) return false;
        int a = 0;
        while (q[a] != q.maximum) ++a;
        int b = a;
        while (b < q.Size() && q[b] == q.maximum) ++b;
        return std::abs(a - s0) <= tolerance && std::abs(b - s1) <= tolerance;
    };
    return sticksOut(L[0] - w, L[2], L[2] - L[1]) && sticksOut(L[2], L[4] + w, L[3] - L[2]);
}
