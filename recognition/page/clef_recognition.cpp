// Clefs: the opening clef of each stave and the clef changes inside it. Three candidate searches,
// one per family (G, F and C clefs), cut a region's column profile into candidates and score
// each with the family's fuzzy table; a separate test finds the percussion clef's two bars.
#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "recognition/driver/fuzzy_score.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/profile_scans.h"
#include "recognition/locate/loc_container.h"
#include "recognition/page/clef_spans.h"

namespace {

using Values = std::vector<std::int16_t>;

// Acceptance of the opening clef per family and of a clef change.
constexpr double kOpeningG = 0.64;
constexpr double kOpeningF = 0.66;
constexpr double kOpeningC = 0.55;
constexpr double kChange = 0.86;
constexpr int kClefChangeBit = 128;

// The column (ROWS: row) profile of LEFT .. RIGHT x TOP .. BOTTOM (exclusive), index 0 at LEFT
// (TOP); what lies outside the page counts 0.
Values Profile(const CRleImage& rle, int width, int height, bool rows, int left, int top, int right,
               int bottom) {
    Values out(static_cast<std::size_t>(std::max(0, rows ? bottom - top : right - left)), 0);
    Rect16 clipped;
    const int l = std::max(left, 0), t = std::max(top, 0), r = std::min(right, width),
              b = std::min(bottom, height);
    if (l >= r || t >= b || out.empty()) return out;
    MakeRect16(&clipped, l, t, r, b);
    Values part(static_cast<std::size_t>(rows ? b - t : r - l), 0);
    int mn = 0, mx = 0, mean = 0;
    if (rows)
        rle.RowRunProfile(clipped, &mn, &mx, &mean, part.data());
    else
        rle.ColumnRunProfile(clipped, &mn, &mx, &mean, part.data());
    const int offset = rows ? t - top : l - left;
    std::copy(part.begin(), part.end(), out.begin() + offset);
    return out;
}

// The rounded mean of VALUES[a .. b] over the rows USE allows; -1 when none.
double MeanOf(const Values& values, const std::vector<char>& use, int a, int b) {
    long sum = 0;
    int n = 0;
    for (int i = std::max(a, 0); i <= b && i < static_cast<int>(values.size()); ++i)
        if (use[static_cast<std::size_t>(i)]) sum += values[static_cast<std::size_t>(i)], ++n;
    return n ? static_cast<double>(sum) / n : -1;
}

// A ratio, or one below the row's support when its denominator is empty.
void SetRatio(FuzzyRow& row, double numerator, double denominator) {
    row.value = denominator > 0 && numerator >= 0 ? numerator / denominator : row.supportLow - 1;
}

// A signed offset over a length.
void SetOffset(FuzzyRow& row, double offset, double length) {
    row.value = length > 0 ? offset / length : row.supportLow - 1;
}

// The shape inside a candidate's columns: the rows of the extended row profile that hold ink
// and are not full rows (staff lines) nor next to one.
struct Shape {
    int first = 0;              // page row of profile index 0
    Values rows;                // ink per row in the candidate's columns
    std::vector<char> use;      // not a full row nor its neighbour
    int top = -1, bottom = -1;  // page rows, inclusive; -1 when no shape

    int Height() const { return top < 0 ? 0 : bottom - top + 1; }
    int Index(int row) const { return row - first; }
};

Shape MeasureShape(const CRleImage& rle, int width, int height, const Rect16& c, int above, int below) {
    Shape s;
    s.first = c.top - above;
    s.rows = Profile(rle, width, height, true, c.left, s.first, c.right, c.bottom + 1 + below);
    const int w = c.right - c.left, n = static_cast<int>(s.rows.size());
    std::vector<char> full(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < n; ++i)
        full[static_cast<std::size_t>(i)] = s.rows[static_cast<std::size_t>(i)] >= (5 * w + 3) / 6;
    s.use.assign(static_cast<std::size_t>(n), 1);
    for (int i = 0; i < n; ++i)
        if (full[static_cast<std::size_t>(i)] || (i > 0 && full[static_cast<std::size_t>(i - 1)]) ||
            (i + 1 < n && full[static_cast<std::size_t>(i + 1)]))
            s.use[static_cast<std::size_t>(i)] = 0;
    for (int i = 0; i < n; ++i)
        if (s.use[static_cast<std::size_t>(i)] && s.rows[static_cast<std::size_t>(i)] > 0) {
            if (s.top < 0) s.top = s.first + i;
            s.bottom = s.first + i;
        }
    return s;
}

// The ink runs of ROW between LEFT and RIGHT (exclusive): their count, the widest white gap
// between two of them into *GAP.
int RowRuns(const CRleImage& rle, int row, int left, int right, int* gap = nullptr, int* firstInk = nullptr,
            int* lastInk = nullptr) {
    int runs = 0, widest = 0, lastEnd = -1;
    if (firstInk) *firstInk = -1;
    rle.ForEachRowRun(row, left, right, [&](int start, int end) {
        ++runs;
        if (firstInk && *firstInk < 0) *firstInk = std::max(start, left);
        if (lastEnd >= 0) widest = std::max(widest, std::max(start, left) - lastEnd);
        lastEnd = std::min(end, right);
    });
    if (gap) *gap = widest;
    if (lastInk) *lastInk = lastEnd;
    return runs;
}

// The vertical run of ink through (X, Y): its length, 0 on white.
int ColumnRunAt(const CRleImage& rle, int x, int y, int* top = nullptr, int* bottom = nullptr) {
    int start = y, end = y;
    if (rle.FindColumnRun(x, &start, &end) != 0) return 0;
    if (top) *top = start;
    if (bottom) *bottom = end;
    return end - start;
}

// Whether ink of ROW between LEFT and RIGHT (exclusive), its runs followed up to SIDE columns
// further out, crosses a vertical stroke longer than LENGTH (a stem).
bool OnLongStroke(const CRleImage& rle, int row, int left, int right, int side, int length) {
    bool stroke = false;
    rle.ForEachRowRun(row, left, right, [&](int start, int end) {
        for (int column = std::max(start, left - side); !stroke && column < std::min(end, right + side);
             ++column)
            stroke = ColumnRunAt(rle, column, row) > length;
    });
    return stroke;
}

}  // namespace

// ---------------------------------------------------------------- regions and bands

int CPageRecognizer::ClefChangeRegion(int left, int right, int stave, ClefRegion* region) const {
    const StaveRecord& record = staves_->staves[stave];
    left = std::clamp(left, 0, std::max(0, Width() - 1));
    right = std::clamp(right, 0, std::max(0, Width() - 1));
    std::int32_t a[5], b[5];
    int x = left;
    GetStaffLinesAt(&x, a, record);
    x = right;
    GetStaffLinesAt(&x, b, record);
    region->stave = stave;
    region->leftTop = a[0];
    region->leftBottom = a[4];
    region->rightTop = b[0];
    region->rightBottom = b[4];
    MakeRect16(&region->rect, left, (a[0] + b[0]) / 2, right, (a[4] + b[4]) / 2);
    return (unit_ + (a[4] - a[0]) + (b[4] - b[0]) + 1) / 2;
}

void CPageRecognizer::StaffSpaceBands(const Rect16& candidate, int stave, int bands[4][2]) const {
    std::int32_t ys[5];
    int x = (candidate.left + candidate.right) / 2;
    GetStaffLinesAt(&x, ys, staves_->staves[stave]);
    const int last = candidate.bottom - candidate.top;
    for (int k = 0; k < 4; ++k) {
        bands[k][0] = std::clamp(ys[k] + unit_ - candidate.top, 0, last);
        bands[k][1] = std::clamp(ys[k + 1] - unit_ - candidate.top, 0, last);
    }
}

namespace {

// The candidate's rows at columns LEFT .. RIGHT: the region's own, or the stave followed along
// a skewed region.
void CandidateRows(const CPageRecognizer::ClefRegion& region, int left, int right, Rect16* out) {
    const int h = region.rect.bottom - region.rect.top;
    int top = region.rect.top, bottom = region.rect.bottom;
    const int span = region.rect.right - region.rect.left;
    if ((std::abs(region.rightTop - region.leftTop) > h / 8 ||
         std::abs(region.rightBottom - region.leftBottom) > h / 8) &&
        span > 0) {
        const int x = (left + right) / 2 - region.rect.left;
        top = region.leftTop + (region.rightTop - region.leftTop) * x / span;
        bottom = region.leftBottom + (region.rightBottom - region.leftBottom) * x / span;
    }
    MakeRect16(out, left, top, right, bottom);
}

// The clef kept by a search: its box and score, and for a change the one to hand on.
struct Kept {
    bool any = false;
    Rect16 box;
    double score = -1;
    int kind = 0;
};

}  // namespace

// ---------------------------------------------------------------- searches

namespace {

// Mode 1 keeps the best; mode 0 hands accepted candidates on, overlapping ones settled first.
class CandidateKeeper {
public:
    CandidateKeeper(int mode, int stave, CLocContainer* container, const CPageRecognizer* recognizer)
        : mode_(mode), stave_(stave), container_(container), recognizer_(recognizer) {}
    void Offer(const Rect16& box, double score, int kind) {
        if (mode_ == 1) {
            if (score > best_.score) best_ = Kept{true, box, score, kind};
            return;
        }
        if (score <= kChange) return;
        if (change_.any && RectsOverlapX16(change_.box, box)) {
            if (change_.score < score) change_ = Kept{true, box, score, kind};
            return;
        }
        HandOn();
        change_ = Kept{true, box, score, kind};
    }
    void Finish() { HandOn(); }
    const Kept& Best() const { return best_; }

private:
    void HandOn() {
        if (!change_.any) return;
        if (container_)
            container_->Clefs().AddItem(
                stave_, Rect16ToRect(change_.box),
                kClefChangeBit + recognizer_->OctaveClefKind(change_.box, change_.kind));
        change_ = Kept{};
    }
    int mode_, stave_;
    CLocContainer* container_;
    const CPageRecognizer* recognizer_;
    Kept best_, change_;
};

}  // namespace

int CPageRecognizer::FindFClefs(int mode, const ClefRegion& region, Rect16* best, double* score) {
    const Rect16& r = region.rect;
    const int s = r.bottom - r.top;
    Values p = Profile(rle_, Width(), Height(), false, r.left, r.top, r.right, r.bottom + 1);
    const int n = static_cast<int>(p.size());
    // Whole shapes apart from their neighbours by columns of staff lines alone, and the pieces
    // of the smoothed profile between its valleys.
    int spans[96][2];
    int count = n > 0 ? InkBlobs(p.data(), n, *std::min_element(p.begin(), p.end()) + 1, 0, spans, 32) : 0;
    SmoothProfile121(p.data(), n);
    SmoothProfile121(p.data(), n);
    int skip = 0;
    if (mode == 1)
        while (skip < n && skip < s / 3 && p[static_cast<std::size_t>(skip)] <= (s + 2) / 4) ++skip;
    const int floor = n > 0 ? *std::min_element(p.begin(), p.end()) + 1 : 0;
    const int pieces = CutAtValleys(p.data() + skip, n - skip, floor, spans + count, 96 - count);
    for (int i = count; i < count + pieces; ++i) spans[i][0] += skip, spans[i][1] += skip;
    count += pieces;
    CandidateKeeper keeper(mode, region.stave, container_.get(), this);
    for (int i = 0; i < count; ++i) {
        Rect16 c;
        CandidateRows(region, r.left + spans[i][0], r.left + spans[i][1] + 1, &c);
        keeper.Offer(c, ScoreFClef(c, region.stave, mode), 2);
    }
    keeper.Finish();
    *score = keeper.Best().score;
    if (keeper.Best().any) *best = keeper.Best().box;
    return count;
}

int CPageRecognizer::FindGClefs(int mode, const ClefRegion& region, Rect16* best, double* score) {
    const Rect16& r = region.rect;
    const int s = r.bottom - r.top;
    CandidateKeeper keeper(mode, region.stave, container_.get(), this);
    int scored = 0;
    int g = (5 * s + 8) / 16 + (s < 30 ? 1 : 0);
    for (int round = 0; round < 2; ++round) {
        const int top = round == 0 ? r.top : r.top + 5 * s / 8;
        const Values p = Profile(rle_, Width(), Height(), false, r.left, top, r.right, r.bottom + 1);
        const int n = static_cast<int>(p.size());
        if (n == 0) break;
        const int c = *std::min_element(p.begin(), p.end());
        int level = g;
        if (round == 0 && c > 2) {
            if (level < c + (s + 4) / 7) level = c + (s + 4) / 7;
            if (level > (5 * c + 1) / 2 - 1) level = (5 * c + 1) / 2 - 1;
            const int m = (s - c) / 6;
            if (level > m + m / 2 + c) level = m + m / 2 + c;
            g = level;
        }
        if (round == 1) level = std::max({(g - 1) / 2 - 2, s / 10 + 1, c + 1});
        for (int x = 0; x < n; ++x) {
            int first = x, end = x, peak = x;
            if (FindSpanAboveLevel(p.data(), n, level, &first, &end, &peak) < 0) continue;
            Rect16 cand;
            CandidateRows(region, r.left + first, r.left + end + 1, &cand);
            keeper.Offer(cand, ScoreGClef(cand, region.stave, mode), 1);
            ++scored;
            x = end;
        }
    }
    keeper.Finish();
    *score = keeper.Best().score;
    if (keeper.Best().any) *best = keeper.Best().box;
    return scored;
}

int CPageRecognizer::FindCClefs(int mode, const ClefRegion& region, Rect16* best, double* score, int* kind) {
    const Rect16& r = region.rect;
    const int s = r.bottom - r.top;
    const Values p =
        Profile(rle_, Width(), Height(), false, r.left, r.top + s / 4, r.right, r.bottom - s / 4 + 1);
    const int n = static_cast<int>(p.size());
    const int level = (5 * s + 8) / 16;
    std::vector<std::pair<int, int>> spans;
    for (int x = 0; x < n; ++x) {
        int first = x, end = x, peak = x;
        if (FindSpanAboveLevel(p.data(), n, level, &first, &end, &peak) < 0) continue;
        spans.emplace_back(first, end);
        x = end;
    }
    // The bars and the curls of one clef stand apart by narrow gaps: whole shapes joined over
    // them.
    const Values whole = Profile(rle_, Width(), Height(), false, r.left, r.top, r.right, r.bottom + 1);
    if (!whole.empty()) {
        int blobs[32][2];
        const int floor = *std::min_element(whole.begin(), whole.end()) + 1;
        const int nb = InkBlobs(whole.data(), n, floor, s / 10, blobs, 32);
        for (int i = 0; i < nb; ++i) spans.emplace_back(blobs[i][0], blobs[i][1]);
    }
    CandidateKeeper keeper(mode, region.stave, container_.get(), this);
    int scored = 0;
    for (const auto& [first, end] : spans) {
        Rect16 cand;
        CandidateRows(region, r.left + first, r.left + end + 1, &cand);
        const double sc = ScoreCClef(cand, region.stave, mode);
        // which line the clef stands on
        const Shape shape = MeasureShape(rle_, Width(), Height(), cand, s / 3, s / 3);
        int k = 4;
        if (shape.top >= 0) {
            const int h = cand.bottom - cand.top;
            const int dt = shape.top - cand.top, db = cand.bottom - shape.bottom;
            k = std::abs(dt - db) < (h + 2) / 4 ? 4 : dt < db ? 5 : 3;
        }
        keeper.Offer(cand, sc, k);
        ++scored;
    }
    keeper.Finish();
    *score = keeper.Best().score;
    if (keeper.Best().any) {
        *best = keeper.Best().box;
        *kind = keeper.Best().kind;
    }
    return scored;
}

// ---------------------------------------------------------------- classifiers

double CPageRecognizer::ScoreFClef(const Rect16& c, int stave, int /*mode*/) const {
    const int h = c.bottom - c.top, w = c.right - c.left;
    if (h <= 0 || w <= 0 || 4 * w < h || w > 2 * h) return 0;
    const Shape shape = MeasureShape(rle_, Width(), Height(), c, 0, 0);
    const int sh = shape.Height();
    if (4 * sh < h) return 0;
    FuzzyRow t[12] = {
        {1, 0, 0.25, 0, 0.125, 0, 0}, {1, 0.33, 1, 0.55, 0.8, 0, 0},  {1, 0.8, 3, 1.2, 2, 0, 0},
        {1, 1, 10, 1.45, 6, 0, 0},    {1, 0.175, 1, 0.38, 0.8, 0, 0}, {1, 0, 0.5, 0.1, 0.3, 0, 0},
        {1, 0.8, 4, 1.05, 3, 0, 0},   {1.5, 0.15, 1, 0.4, 1, 0, 0},   {1.5, 0, 4, 1.75, 2.25, 0, 0},
        {1.5, 0.05, 1, 0.2, 1, 0, 0}, {1.5, 0, 2, 0.11, 2, 0, 0},     {1, 0, 1, 0, 1, 0, 0}};
    const int top = shape.Index(shape.top), bottom = shape.Index(shape.bottom), mid = (top + bottom) / 2;
    const int q = sh / 4;
    SetOffset(t[0], shape.top - c.top, h);
    SetRatio(t[1], sh, h);
    SetRatio(t[2], sh, w);
    const double upper = MeanOf(shape.rows, shape.use, top, mid),
                 lower = MeanOf(shape.rows, shape.use, mid + 1, bottom);
    SetRatio(t[3], upper, lower);
    SetRatio(t[4], MeanOf(shape.rows, shape.use, top, top + q - 1), w);
    SetRatio(t[5], MeanOf(shape.rows, shape.use, bottom - q + 1, bottom), w);
    SetRatio(t[6], MeanOf(shape.rows, shape.use, mid - q, mid),
             MeanOf(shape.rows, shape.use, mid + 1, mid + q));
    // The lower half is one curved stroke running down to the left; a straight stroke (a stem)
    // makes no curve.
    int examined = 0, curve = 0, others = 0, lowest = -1, highest = -1;
    for (int row = shape.bottom - 4; row >= shape.first + mid; --row) {
        if (!shape.use[static_cast<std::size_t>(shape.Index(row))]) continue;
        ++examined;
        int first = -1, last = -1;
        const int runs = RowRuns(rle_, row, c.left, c.right, nullptr, &first, &last);
        if (runs == 1 && !OnLongStroke(rle_, row, c.left, c.right, w / 8, 3 * h / 4)) {
            ++curve;
            highest = first + last;
            if (lowest < 0) lowest = highest;
        } else if (runs != 1) {
            others -= runs == 0 ? 1 : 2;
        }
    }
    if (2 * (highest - lowest) < w) curve = 0;
    const int points = curve + others;
    if (examined > 0)
        t[7].value = std::min(1.0, static_cast<double>(points) / examined);
    else
        t[7].value = t[7].supportLow - 1;
    // The two dots right of the shape, one in each of the upper two spaces and one above the
    // other: the bands holding a dot (a doubtful one counting 0.45), the upper bands' dots over
    // the lower bands', and how well the first two line up (2 when in one column).
    int bands[4][2];
    StaffSpaceBands(c, stave, bands);
    const int space = std::max(1, h / 4);
    const int dl = c.right, dr = std::min(Width(), c.right + space);
    double found = 0;
    int xs[4] = {}, dots = 0, higher = 0;
    for (int k = 0; k < 4; ++k) {
        const int bt = c.top + bands[k][0], bb = c.top + bands[k][1];
        if (bb <= bt || dr <= dl) continue;
        const Values cols = Profile(rle_, Width(), Height(), false, dl, bt, dr, bb + 1);
        const int n = static_cast<int>(cols.size());
        int a = 0;
        while (a < n && cols[static_cast<std::size_t>(a)] == 0) ++a;
        if (a == n) continue;
        int b = a;
        while (b + 1 < n && cols[static_cast<std::size_t>(b + 1)] > 0) ++b;
        if (b == n - 1) continue;  // it goes on past the window: no dot
        // its height: the vertical run through its middle
        const int dw = b - a + 1, mx = dl + (a + b) / 2;
        int dh = 0;
        for (int y = bt; y <= bb && dh == 0; ++y) dh = ColumnRunAt(rle_, mx, y);
        const bool sized = dw * 5 >= space && dw * 3 <= 2 * space && dh * 5 >= space && dh * 3 <= 2 * space;
        const bool near = dw * 6 >= space && dw * 5 <= 4 * space && dh * 6 >= space && dh * 5 <= 4 * space;
        if (!sized && !near) continue;
        found += sized ? 1 : 0.45;
        xs[dots++] = mx;
        higher += k < 2 ? 1 : -1;
    }
    t[8].value = std::min(2.0, found);
    if (dots >= 2) {
        t[9].value = higher / 2.0;
        t[10].value = std::max(0.0, 2 - 4.0 * std::abs(xs[1] - xs[0]) / space);
    } else {
        t[9].value = t[9].supportLow - 1;
        t[10].value = t[10].supportLow - 1;
    }
    return FuzzyScore(t, 12);
}

double CPageRecognizer::ScoreGClef(const Rect16& c, int /*stave*/, int mode) const {
    const int h = c.bottom - c.top, w = c.right - c.left;
    if (h <= 0 || w <= 0 || 4 * w < h || w > 2 * h) return 0;
    const int ext = h / 4;
    const Shape shape = MeasureShape(rle_, Width(), Height(), c, ext, ext);
    const int sh = shape.Height();
    if (4 * sh < h) return 0;
    FuzzyRow t[10] = {{1, -0.5, 0.25, -0.25, 0.05, 0, 0}, {1, 0.85, 1.75, 1, 1.5, 0, 0},
                      {1, 1.7, 3.66, 2.1, 3, 0, 0},       {1, -0.25, 0.24, -0.125, 0.1, 0, 0},
                      {1, 0.01, 0.52, 0.165, 0.27, 0, 0}, {1, 0.22, 0.95, 0.5, 0.8, 0, 0},
                      {1.25, 0, 0.5, 0.1, 0.33, 0, 0},    {1.5, 0.05, 1.1, 0.25, 0.8, 0, 0},
                      {1.5, 0.1, 8, 0.75, 8, 0, 0},       {1, 0, 1, 0, 1, 0, 0}};
    if (mode == 1) {
        t[0].supportLow = -0.4;
        t[0].supportHigh = 0.05;
        t[0].plateauLow = -0.4;
        t[0].plateauHigh = -0.2;
    } else {
        // Inside a stave, two heads a second apart on a shared up and down stem come close: a
        // change needs the clef's wide upper loop, a long lower loop and a wide hole in it.
        t[4].supportLow = 0.15;
        t[4].plateauLow = 0.2;
        t[6].plateauLow = 0.16;
        t[7].plateauLow = 0.35;
    }
    SetOffset(t[0], shape.top - c.top, h);
    SetRatio(t[1], sh, h);
    SetRatio(t[2], sh, w);
    // The four bands of the halves' row profiles.
    const int middle = (c.left + c.right) / 2;
    const Values left =
        Profile(rle_, Width(), Height(), true, c.left, shape.first, middle, c.bottom + 1 + ext);
    const Values right =
        Profile(rle_, Width(), Height(), true, middle, shape.first, c.right, c.bottom + 1 + ext);
    double lm[4] = {}, rm[4] = {};
    bool measured[4] = {};
    for (int k = 0; k < 4; ++k) {
        const int a = shape.Index(c.top + k * h / 4), b = shape.Index(c.top + (k + 1) * h / 4) - 1;
        long ls = 0, rs = 0;
        int n = 0;
        for (int i = std::max(a, shape.Index(shape.top)); i <= b && i <= shape.Index(shape.bottom); ++i) {
            if (!shape.use[static_cast<std::size_t>(i)]) continue;
            ls += left[static_cast<std::size_t>(i)];
            rs += right[static_cast<std::size_t>(i)];
            ++n;
        }
        if (n == 0) continue;
        measured[k] = true;
        lm[k] = static_cast<double>((ls + n / 2) / n);
        rm[k] = static_cast<double>((rs + n / 2) / n);
    }
    if (measured[0] && measured[1] && measured[2] && measured[3]) {
        t[3].value = ((lm[0] + lm[1] + lm[2] + lm[3]) - (rm[0] + rm[1] + rm[2] + rm[3])) / 4 / w;
    } else {
        t[3].value = t[3].supportLow - 1;
    }
    SetRatio(t[4], measured[0] ? lm[0] + rm[0] : -1, w);
    SetRatio(t[5], measured[2] ? lm[2] + rm[2] : -1, w);
    // The loop: rows of the lower part of the stave crossed by two strokes with a hole between.
    int loopRows = 0, widestHole = 0, inLoop = 0;
    for (int row = c.top + h / 2; row <= std::min<int>(shape.bottom, c.bottom); ++row) {
        const int i = shape.Index(row);
        if (!shape.use[static_cast<std::size_t>(i)]) {
            if (inLoop) ++loopRows;
            continue;
        }
        int gap = 0;
        if (RowRuns(rle_, row, c.left, c.right, &gap) >= 2 && 5 * gap >= w) {
            ++loopRows;
            inLoop = 1;
            widestHole = std::max(widestHole, gap);
        } else {
            inLoop = 0;
        }
    }
    SetRatio(t[6], loopRows, sh);
    SetRatio(t[7], widestHole, w);
    // The tail: the clef runs on as one narrow stroke both above and below the stave; twice
    // the shorter of the two. A stem running on straight through the stave is no tail.
    int above = 0, below = 0;
    for (int row = shape.top; row <= shape.bottom; ++row) {
        if (row > c.top && row < c.bottom) continue;
        const int i = shape.Index(row);
        if (!shape.use[static_cast<std::size_t>(i)]) continue;
        if (shape.rows[static_cast<std::size_t>(i)] > 0 && 2 * shape.rows[static_cast<std::size_t>(i)] <= w &&
            !OnLongStroke(rle_, row, c.left, c.right, w / 8, 3 * h / 4))
            ++(row <= c.top ? above : below);
    }
    SetRatio(t[8], 2 * std::min(above, below), w / 2.0);
    return FuzzyScore(t, 10);
}

double CPageRecognizer::ScoreCClef(const Rect16& c, int /*stave*/, int /*mode*/) const {
    const int h = c.bottom - c.top, w = c.right - c.left;
    if (h <= 0 || w <= 0) return 0;
    const Shape shape = MeasureShape(rle_, Width(), Height(), c, h / 3, h / 3);
    const int sh = shape.Height();
    if (sh * 1000 < 575 * h) return 0;
    FuzzyRow t[11] = {{1, -0.625, 0.625, -0.375, 0.375, 0, 0},
                      {1, 0.6, 1.4, 0.75, 1.2, 0, 0},
                      {1, 1, 2.5, 1.5, 2, 0, 0},
                      {1.5, 0.8, 1, 0.93, 1, 0, 0},
                      {1.5, 0.2, 1, 0.4, 0.8, 0, 0},
                      {1.25, 0, 1, 0.2, 1, 0, 0},
                      {1.25, 0, 1, 0.3, 1, 0, 0},
                      {1.25, 0, 1, 0.2, 1, 0, 0},
                      {1.25, 0, 1, 0.3, 1, 0, 0},
                      {1, 0.25, 0.9, 0.45, 0.7, 0, 0},
                      {1, 0, 1, 0, 1, 0, 0}};
    SetOffset(t[0], shape.top - c.top, h);
    SetRatio(t[1], sh, h);
    SetRatio(t[2], sh, w);
    // The thick bar in the left third.
    const int third = std::max(1, w / 3), mid = (shape.top + shape.bottom) / 2;
    int barEnd = c.left;
    if (static_cast<double>(sh) / w < 2.75 || 2 * w > h) {
        int longest = 0, streak = 0, widest = 0;
        for (int x = c.left; x < c.left + third; ++x) {
            const int run = ColumnRunAt(rle_, x, mid);
            longest = std::max(longest, run);
            if (4 * run > 3 * sh) {
                ++streak;
                if (streak > widest) widest = streak, barEnd = x + 1;
            } else {
                streak = 0;
            }
        }
        SetRatio(t[3], std::min(longest, sh), sh);
        SetRatio(t[4], widest, sh / 4.0);
    } else {
        t[3].value = 0;
        t[4].value = 0;
    }
    // The curved parts right of the bars: the rows of each half with ink there, and the rows
    // with ink in the outer third.
    int stems = barEnd;
    while (stems < c.right && ColumnRunAt(rle_, stems, mid) * 4 > 3 * sh) ++stems;
    for (int x = stems; x < c.right && x < stems + third; ++x)
        if (ColumnRunAt(rle_, x, mid) * 2 > sh) stems = x + 1;
    const int outer = c.right - std::max(1, (c.right - stems) / 3);
    for (int half = 0; half < 2; ++half) {
        const int a = half == 0 ? shape.top : mid + 1, b = half == 0 ? mid : shape.bottom;
        int rows = 0, inked = 0, outerInk = 0;
        for (int row = a; row <= b; ++row) {
            if (!shape.use[static_cast<std::size_t>(shape.Index(row))]) continue;
            ++rows;
            int first = -1, last = -1;
            if (stems < c.right && RowRuns(rle_, row, stems, c.right, nullptr, &first, &last) > 0) {
                ++inked;
                if (last > outer) ++outerInk;
            }
        }
        SetRatio(t[5 + 2 * half], inked, rows);
        SetRatio(t[6 + 2 * half], outerInk, rows);
    }
    // The fill of a band inset from both sides.
    const int inset = w / 6;
    const Values band = Profile(rle_, Width(), Height(), true, c.left + inset, shape.first, c.right - inset,
                                c.bottom + 1 + h / 3);
    SetRatio(t[9], MeanOf(band, shape.use, shape.Index(shape.top), shape.Index(shape.bottom)), w - 2 * inset);
    return FuzzyScore(t, 11);
}

void CPageRecognizer::ScorePercussionClef(const ClefRegion& region, Rect16* rect, double* score) const {
    *score = 0;
    const Rect16& r = region.rect;
    const double s = (r.bottom - r.top) / 4.0;
    const Values p = Profile(rle_, Width(), Height(), false, r.left, r.top, r.right, r.bottom + 1);
    if (p.empty()) return;
    const int lines = *std::min_element(p.begin(), p.end());
    int previous = -1;
    for (int i = 0; i < static_cast<int>(p.size()); ++i) {
        // the bar's ink without the outer two lines crossing its column
        const int v = p[static_cast<std::size_t>(i)] - (2 * lines + 2) / 5;
        if (!(v > 1.8 * s && v < 2.2 * s)) continue;
        if (previous >= 0 && i - previous > 0.4 * s && i - previous < s) {
            double sc = 0;
            for (int bar : {previous, i}) {
                int top = 0, bottom = 0;
                if (ColumnRunAt(rle_, r.left + bar, static_cast<int>(r.top + s), &top, &bottom) == 0)
                    continue;
                const double line2 = r.top + s, line4 = r.top + 3 * s;
                if (top - line2 >= -0.5 * s && top - line2 <= 0.2 * s && bottom - line4 >= -0.2 * s &&
                    bottom - line4 <= 0.5 * s)
                    sc += 0.5;
            }
            if (sc > 0) {
                *score = sc;
                MakeRect16(rect, r.left + previous, r.top, r.left + i + 1, r.bottom);
                return;
            }
        }
        previous = i;
    }
}

// ---------------------------------------------------------------- octave marks

int CPageRecognizer::OctaveClefKind(const Rect16& clef, int kind) const {
    if (kind != 1 && kind != 2) return kind;
    const int space = (clef.bottom - clef.top) / 4;
    if (space < 4 || clef.right <= clef.left) return kind;
    for (const bool below : {true, false}) {
        // A window from the outer staff line out four spaces, two spaces wider than the clef on
        // either side.
        const int left = clef.left - 2 * space, right = clef.right + 2 * space;
        const int top = below ? clef.bottom : clef.top - 4 * space;
        const int bottom = below ? clef.bottom + 4 * space + 1 : clef.top + 1;
        const int w = right - left, h = bottom - top;
        std::vector<std::uint8_t> ink(static_cast<std::size_t>(w) * h, 0);
        for (int y = 0; y < h; ++y) {
            const int row = top + y;
            if (row < 0 || row >= Height()) continue;
            rle_.ForEachRowRun(row, std::max(left, 0), std::min(right, Width()), [&](int start, int end) {
                for (int i = std::max(start, left); i < std::min(end, right); ++i)
                    ink[static_cast<std::size_t>(y) * w + (i - left)] = 1;
            });
        }
        // The 8 is told by its two small holes one above the other; it may touch the clef.
        std::vector<int> label;
        const std::vector<WindowGlyph> glyphs = WindowGlyphs(ink, w, h, &label);
        const auto inkAt = [&](int x, int y) {
            return x >= 0 && x < w && y >= 0 && y < h && ink[static_cast<std::size_t>(y) * w + x] != 0;
        };
        // ink that is more than a speck, and not the figure's own: a speck touching it joins its
        // piece
        const int speck = std::max(4, space * space / 16);
        int own = -1;
        const auto markAt = [&](int x, int y) {
            if (!inkAt(x, y)) return false;
            const int g = label[static_cast<std::size_t>(y) * w + x];
            return g != own && glyphs[static_cast<std::size_t>(g)].pixels > speck;
        };
        for (const WindowGlyph::Box& holes : FigureEights(glyphs, (3 * space + 4) / 5, space / 3)) {
            own = -1;
            for (std::size_t g = 0; g < glyphs.size() && own < 0; ++g)
                for (const WindowGlyph::Box& hole : glyphs[g].holes)
                    if (hole.top == holes.top && hole.left >= holes.left && hole.right <= holes.right)
                        own = static_cast<int>(g);
            // a third of a space to a space and a third tall, centred on the clef, off the staff
            // and near it
            const int tall = holes.bottom - holes.top + 1;
            if (3 * tall < space || tall > space + space / 3) continue;
            const int centre = left + (holes.left + holes.right) / 2;
            if (4 * centre < 4 * clef.left - space || 4 * centre > 4 * clef.right + space) continue;
            const int off = below ? holes.top : h - 1 - holes.bottom;
            if (4 * off < space || off > 3 * space) continue;
            // standing alone: beside its strokes, nothing but specks for half a space
            const int margin = space / 2;
            bool alone = true;
            for (int y = (holes.top + holes.bottom) / 2 - tall / 4; y <= holes.bottom && alone; ++y) {
                int l = holes.left - 1, r = holes.right + 1;
                while (l >= 0 && inkAt(l, y)) --l;
                while (r < w && inkAt(r, y)) ++r;
                for (int k = 0; k < margin && alone; ++k)
                    if (markAt(l - k, y) || markAt(r + k, y)) alone = false;
            }
            if (!alone) continue;
            return below ? (kind == 1 ? 7 : 9) : (kind == 1 ? 6 : 8);
        }
    }
    return kind;
}

// ---------------------------------------------------------------- the two stages

int CPageRecognizer::RecognizeClef(RECT* rect, int stave) {
    if (!staves_ || stave < 0 || stave >= staves_->count) return 0;
    const StaveRecord& record = staves_->staves[stave];
    if (record.columnCount <= 0) return 0;
    const StaveColumn& first = record.columns[0];
    const int h = first.y[4] - first.y[0];
    if (h <= 0) return 0;
    ClefRegion region;
    region.stave = stave;
    const int start = record.startX;
    const int left = std::max(0, start - (h + 2) / 4), right = std::min(Width() - 1, start + 9 * h / 8);
    if (right <= left) return 0;
    MakeRect16(&region.rect, left, first.y[0], right, first.y[4]);
    region.leftTop = region.rightTop = first.y[0];
    region.leftBottom = region.rightBottom = first.y[4];
    // Past the strokes opening the stave (its barline, a bracket).
    {
        const Values p = Profile(rle_, Width(), Height(), false, left, first.y[0], right, first.y[4] + 1);
        int remembered = -1, whiteStart = -1;
        for (int i = 0; i + 1 < static_cast<int>(p.size()); ++i) {
            const int v = p[static_cast<std::size_t>(i)];
            if (v > (h + 4) / 8 && remembered < 0) remembered = i;
            if (v >= 2) {
                whiteStart = -1;
            } else if (whiteStart < 0) {
                whiteStart = i;
            } else if (i - whiteStart >= (h + 8) / 16 || i < (h + 2) / 3) {
                remembered = -1;
            }
        }
        if (remembered > 0) region.rect.left = static_cast<std::int16_t>(left + remembered);
    }
    Rect16 boxF, boxG, boxC;
    double sF = -1, sG = -1, sC = -1;
    int kindC = 4;
    FindFClefs(1, region, &boxF, &sF);
    FindGClefs(1, region, &boxG, &sG);
    FindCClefs(1, region, &boxC, &sC, &kindC);
    int kind = 0;
    Rect16 box;
    if (sG <= kOpeningG && sF <= kOpeningF && sC <= kOpeningC) {
        double sP = 0;
        ScorePercussionClef(region, &box, &sP);
        if (sP > 0) kind = 10;
    } else if (sG > kOpeningG && sG >= sF && sG >= sC) {
        kind = 1, box = boxG;
    } else if (sF > kOpeningF && sF >= sC) {
        kind = 2, box = boxF;
    } else if (sC > kOpeningC) {
        kind = kindC, box = boxC;
    }
    if (kind == 0) return 0;
    kind = OctaveClefKind(box, kind);
    if (box.left < start) box.left = static_cast<std::int16_t>(start);
    *rect = Rect16ToRect(box);
    return kind;
}

int CPageRecognizer::RecognizeClefChange(int stave) {
    if (!staves_ || stave < 0 || stave >= staves_->count) return 0;
    const BarlineList& list = *BarlinesOf(stave);
    const int count = std::min<int>(list.Count(), BarlineList::kRecords);
    // Nothing left of the stave's opening clef is a change.
    int opening = 0;
    const CLocMgrClef& clefs = container_->Clefs();
    for (int i = 0; i < clefs.GetCount(); ++i) {
        const auto* item = dynamic_cast<const TLocMgrValueData*>(clefs.GetItem(i));
        if (item && item->key == stave && item->value < kClefChangeBit)
            opening = std::max<int>(opening, item->rect.right);
    }
    // nor is anything among the signs after it: the key's accidentals, the time signature
    if (signBuffers_.slots && stave < SignatureSlot::kStaves) {
        const SignatureSlot& slot = signBuffers_.slots[0];
        const int accidentals = slot.keys[stave] & 0xFF;
        if (slot.keys[stave] > 0 && accidentals <= 7)
            opening = std::max<int>(opening, slot.keyRecords[stave].entries[accidentals].right);
        opening = std::max(opening, slot.SignsEnd(stave));
    }
    // The bars: from each barline to the next, and from the opening clef to the first barline
    // when the list holds no barline at the stave's start.
    std::vector<std::pair<int, int>> bars;
    const int firstBar = std::max(1, int(list[0].right));
    if (opening > 0 && firstBar < count && list[firstBar].left > opening)
        bars.emplace_back(opening, list[firstBar].left);
    for (int i = firstBar; i + 1 < count; ++i)
        bars.emplace_back(std::max<int>(list[i].right, opening), list[i + 1].left);
    for (const auto& [left, right] : bars) {
        if (right - left < 4) continue;
        ClefRegion region;
        const int s = ClefChangeRegion(left, right, stave, &region);
        // the bar's end moved left over its empty columns
        const Values p =
            Profile(rle_, Width(), Height(), false, left, region.rect.top, right, region.rect.bottom + 1);
        int end = static_cast<int>(p.size());
        while (end > 0 && p[static_cast<std::size_t>(end - 1)] <= (s + 10) / 20) --end;
        if (end <= 0) continue;
        region.rect.right = static_cast<std::int16_t>(left + end);
        Rect16 unused;
        double score = 0;
        int kind = 0;
        FindFClefs(0, region, &unused, &score);
        FindGClefs(0, region, &unused, &score);
        FindCClefs(0, region, &unused, &score, &kind);
    }
    return 0;
}
