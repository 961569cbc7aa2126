// System connections: the strokes in the gaps between the staves of a system, connectors between
// staves, the system-wide barlines traced through every stave, and the brace and bracket marks
// left of the staves.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/profile_scans.h"
#include "recognition/driver/value_fits.h"

namespace {

// The column profile of the rectangle clipped to the page into VALUES; false when it is empty
// or wider than the buffer.
bool Profile(const CRleImage& rle, Rect16* rect, int left, int top, int right, int bottom,
             std::int16_t* values, int* maximum, int* mean, int* minimum = nullptr) {
    ProfileFigures f;
    const bool taken = ClippedRunProfile(rle, false, left, top, right, bottom, 2000, values, &f, rect);
    *maximum = f.maximum;
    *mean = f.mean;
    if (minimum && taken) *minimum = f.minimum;
    return taken;
}

// The x offset of stave ST at page x X under correction mode 2: its start offset moving linearly
// to its end offset.
int OffsetAt(const StaveRecord& st, int x) {
    const int span = st.endX - st.startX;
    if (span == 0) return st.startOffset;
    return st.startOffset +
           static_cast<int>(static_cast<long long>(st.endOffset - st.startOffset) * (x - st.startX) / span);
}

// Staves FIRST to END leave the system barline pass: no group, nothing traced.
void LeaveSystemBarlines(StaveRecord* staves, int first, int end) {
    for (int s = first; s < end; ++s) {
        staves[s].barlineGroup &= ~(kGroupMember | kGroupPrevious | kGroupNext);
        staves[s].barlinePass &= ~(kPassSystemDone | kPassContinuesAbove | kPassContinuesBelow);
    }
}

// The systems of the page: runs of staves joined by their system links.
template <class F>
void ForEachSystem(const StaveList& list, F f) {
    for (int first = 0; first < list.count;) {
        const int last = LastStaveOfSystem(list, first);
        f(first, last + 1);
        first = last + 1;
    }
}

}  // namespace

int CPageRecognizer::TestStaveConnector(const StaveRecord& stave, const Rect16& rect, int level) {
    const int unit = unit_;
    Rect16 r;
    int m = 0, mean = 0;
    if (!Profile(rle_, &r, rect.left, rect.top, rect.right, rect.bottom, profile_, &m, &mean) || m <= 0)
        return 0;
    const int n = r.right - r.left;
    const int c = FindCoreColumn(profile_, n, m, 0);
    if (c < 0) return 0;
    int a = 0, b = 0;
    ExtendRun(profile_, n, c, (m + mean + 1) / 2, &a, &b);
    const int left = r.left + a, right = r.left + b, middle = (left + right) / 2;
    const int nearEnd = 2 * unit + unit / 2, nearStart = unit + unit / 2;
    for (const int x : {left, right, middle})
        if (std::abs(x - stave.endX) <= nearEnd || std::abs(x - stave.startX) <= nearStart) return 1;
    // Elsewhere a stroke filling the rectangle from end to end is a connector. A shorter one must
    // stand free: the strips two to four units beside it over its rows hold nothing as tall as
    // LEVEL and wider than a unit (a note head; a stem close by is allowed), unless it fills the
    // strip from end to end (the other stroke of a double or final barline).
    if (m >= r.bottom - r.top - unit) return 1;
    for (int side = -1; side <= 1; side += 2) {
        const int sl = side < 0 ? left - 4 * unit : right + 2 * unit;
        Rect16 strip;
        int sm = 0, smean = 0;
        Profile(rle_, &strip, sl, r.top, sl + 2 * unit, r.bottom, profile_, &sm, &smean);
        if (sm < level || sm >= strip.bottom - strip.top - unit) continue;
        int tall = 0;
        for (int c = 0; c < strip.right - strip.left; ++c) tall += profile_[c] >= level;
        if (tall > unit) return 0;
    }
    return 1;
}

int CPageRecognizer::ClassifyGapStroke(int peak, int recordIndex, int tolerance, BarlineRecord* record) {
    (void)recordIndex;
    const int k = CurrentStaveIndex();
    if (k <= 0) return 0;
    const StaveRecord& lower = staves_->staves[k];
    const StaveRecord& upper = staves_->staves[k - 1];
    const int unit = unit_, sp = lower.spacing;
    const int peaks = peaks_[0] / 2, x = peaks_[2 + 2 * peak], w = peaks_[3 + 2 * peak];
    Rect16 window = VerifierWindow(peak, tolerance);
    int top = 0, bottom = 0, upperTop = 0, upperBottom = 0;
    LinesAt(upper, x, &upperTop, &upperBottom);
    LinesAt(lower, x, &top, &bottom);
    MakeRect16(&window, window.left, std::max(0, upperBottom + unit), window.right,
               std::min(Height(), top - unit));
    if (IsRectEmpty16(window)) return 0;
    const bool apart = (peak == 0 || peaks_[2 * peak] + peaks_[2 * peak + 1] <= x - 3) &&
                       (peak + 1 >= peaks || peaks_[4 + 2 * peak] >= x + w + 3);
    if (apart && TestStaveConnector(lower, window, (upper.spacing + lower.spacing) / 2) < 1) return 0;
    Rect16 r;
    int m = 0, mean = 0;
    if (!Profile(rle_, &r, window.left, window.top, window.right, window.bottom, profile_, &m, &mean))
        return 0;
    Rect16 wavy = r;
    if (IsWavyLineAt(&wavy)) return 0;
    record->left = static_cast<std::int16_t>(x);
    record->top = r.top;
    record->right = static_cast<std::int16_t>(x + w);
    record->bottom = static_cast<std::int16_t>(r.top + m);
    const int h = r.bottom - r.top, n = r.right - r.left, at = x - r.left;
    if (m < h / 4 || m / 2 < sp || (mean > 2 * sp && mean > 3 * m / 4) ||
        (resolution_ > 192 && m < h / 2 + h / 8))
        return 0;
    // columns walking right from X + 1 and left from X while PASS holds
    auto walk = [&](auto pass, auto count) {
        for (int i = at + 1; i < n && i >= 0 && pass(profile_[i]); ++i) count(profile_[i]);
        for (int i = at; i >= 0 && i < n && pass(profile_[i]); --i) count(profile_[i]);
    };
    const int thin = std::max(4, 2 * unit);
    if (m > 3 * h / 4) {
        int width = 0;
        walk([&](int v) { return v > m / 2; }, [&](int) { ++width; });
        return width <= thin ? 2 : width <= std::max(3, unit) + 2 * thin ? 4 : 0;
    }
    if (m < 6 * unit) return 0;
    int all = 0, half = 0, full = 0;
    walk([&](int v) { return v > 2 * unit; },
         [&](int v) {
             ++all;
             half += v > m / 2;
             full += v > m - 2 * unit;
         });
    if (all - full > unit || std::abs(half - all) + std::abs(full - half) + std::abs(full - all) > 2 * unit)
        return 5;
    if (full <= 2 * unit) return half > 2 * unit || all > 2 * unit ? 6 : w > 4 * unit ? 3 : 1;
    if (half <= 2 * unit || all <= 2 * unit || half > 4 * unit || full > 4 * unit || all > 4 * unit) return 6;
    return w > 4 * unit ? 3 : 2;
}

void CPageRecognizer::AlignGapStrokes() {
    const int unit = unit_;
    ForEachSystem(*staves_, [&](int first, int end) {
        StaveRecord* staves = staves_->staves;
        StaveRecord& head = staves[first];
        int leaning = 0;
        bool offsetsLarge = false;
        for (int s = first; s < end; ++s) {
            StaveRecord& st = staves[s];
            if (st.columnCount <= 0) continue;
            const int dy = st.Last().y[0] - st.columns[0].y[0];
            st.topDrift = dy == 0 ? 0 : (st.endX - st.startX + std::abs(dy) / 2) / dy;
            leaning += dy > 2 * unit ? 1 : dy < -2 * unit ? -1 : 0;
            st.startOffset = s == first ? 0 : st.startX - head.startX;
            st.endOffset = s == first ? 0 : st.endX - head.endX;
            offsetsLarge |= std::abs(st.startOffset) >= 2 * unit || std::abs(st.endOffset) >= 2 * unit;
        }
        head.correctionMode = offsetsLarge || 2 * std::abs(leaning) > end - first ? 1 : 2;
        if (end - first < 2) return;
        // x of a stroke of stave S's gap in the first stave's frame
        auto corrected = [&](int s, const BarlineRecord& r) {
            const StaveRecord& st = staves[s];
            if (head.correctionMode == 2) return r.left - OffsetAt(st, r.left);
            if (head.topDrift == 0) return static_cast<int>(r.left);
            return r.left + (r.top - head.columns[0].y[0]) / head.topDrift;
        };
        std::vector<int> next(static_cast<std::size_t>(end), 1);
        BarlineList merged{};
        merged.Reset();
        int count = 1, lastX = -100000;
        const int matching = end - first >= 3 ? unit + unit / 2 : unit;
        for (;;) {
            int best = -1, bestX = 0;
            for (int s = first + 1; s < end; ++s) {
                const BarlineList& list = *GapStrokesOf(s);
                while (next[s] < list.Count() && list[next[s]].kind == 0) ++next[s];
                if (next[s] >= list.Count()) continue;
                const int cx = corrected(s, list[next[s]]);
                if (best < 0 || cx < bestX) {
                    best = s;
                    bestX = cx;
                }
            }
            if (best < 0) break;
            const BarlineRecord r = (*GapStrokesOf(best))[next[best]++];
            if (std::abs(bestX - lastX) <= matching) continue;
            if (count >= BarlineList::kRecords) continue;  // the list is full: further strokes are dropped
            const int correction = r.left - bestX;
            BarlineRecord taken = r;
            taken.kind = kGapSystemStroke;
            taken.left = static_cast<std::int16_t>(bestX - std::abs(correction));
            taken.right = static_cast<std::int16_t>(bestX + (r.right - r.left) + std::abs(correction));
            if (count > 1 && bestX - lastX < 8 * unit) {
                if (correction < 0)
                    merged[count - 1].left = static_cast<std::int16_t>(merged[count - 1].left - unit);
                else if (correction > 0)
                    taken.left = static_cast<std::int16_t>(taken.left + unit);
            }
            merged[count++] = taken;
            lastX = bestX;
        }
        merged.SetCount(count);
        *GapStrokesOf(first) = merged;
    });
}

void CPageRecognizer::GroupSystemBarlines() {
    ForEachSystem(*staves_, [&](int first, int end) {
        bool continues = false;
        for (int s = first; s < end; ++s) {
            BarlinesOf(s)->Reset();
            continues |= (staves_->staves[s].barlinePass & kPassContinuesAbove) != 0;
        }
        if (continues) {
            BuildSystemBarlines(first, end, 1);
            return;
        }
        LeaveSystemBarlines(staves_->staves, first, end);
    });
}

void CPageRecognizer::BuildSystemBarlines(int first, int end, int mode) {
    for (int s = first; s < end; ++s) BarlinesOf(s)->Reset();
    const BarlineList strokes = *GapStrokesOf(first);
    for (int i = 1; i < strokes.Count(); ++i)
        if (strokes[i].kind != 0) TraceSystemBarline(strokes[i], first, end, mode);
    StaveRecord* staves = staves_->staves;
    if (staves[first].barlineGroup & kGroupMember) {
        for (int s = first; s < end; ++s) {
            StaveRecord& st = staves[s];
            BarlineList& list = *BarlinesOf(s);
            // the skip bit is the one set: the stave's barlines are the system pass's
            int n = list.Count();
            if (st.systemLinks != 0) {
                st.barlinePass |= kPassSystemDone;
                --n;
            }
            if (st.barlineGroup != 0) {
                st.barlinePass |= kPassSystemDone;
                --n;
            }
            if (n < 1) {
                LeaveSystemBarlines(staves, first, end);
                break;
            }
            if (list.TopEnds() > n / 2) {
                st.barlineGroup &= ~kGroupPrevious;
                st.barlinePass &= ~kPassContinuesAbove;
                if (s > first) {
                    staves[s - 1].barlineGroup &= ~kGroupNext;
                    staves[s - 1].barlinePass &= ~kPassContinuesBelow;
                }
            }
            if (list.BottomEnds() > n / 2) {
                st.barlineGroup &= ~kGroupNext;
                st.barlinePass &= ~kPassContinuesBelow;
                if (s + 1 < end) {
                    staves[s + 1].barlineGroup &= ~kGroupPrevious;
                    staves[s + 1].barlinePass &= ~kPassContinuesAbove;
                }
            }
        }
    }
}

int CPageRecognizer::TraceSystemBarline(const BarlineRecord& stroke, int first, int end, int mode) {
    const int unit = unit_;
    StaveRecord* staves = staves_->staves;
    const StaveRecord& head = staves[first];
    struct Found {
        int x = 0, width = 0, kind = 0;
        bool top = false, bottom = false;
    };
    std::vector<Found> found(static_cast<std::size_t>(end - first));
    const BarlineList& strokes = *GapStrokesOf(first);
    bool accepted = true;
    for (int s = first; s < end; ++s) {
        StaveRecord& st = staves[s];
        if (mode) st.barlinePass |= kPassSystemDone;
        if (st.columnCount <= 0) {
            accepted = false;
            continue;
        }
        const int sp = st.spacing, t = st.columnThreshold;
        int x = stroke.left;
        const int width = std::max(1, stroke.right - stroke.left);
        if (stroke.left - head.startX < sp) {
            x = st.startX;
        } else if (head.correctionMode == 2) {
            x += OffsetAt(st, x);
        } else if (head.topDrift != 0) {
            x -= (st.columns[0].y[0] - head.columns[0].y[0]) / head.topDrift;
        }
        // the window reaches half way to the neighbouring strokes
        int left = x - std::max(2 * unit, sp / 2), right = x + width + std::max(2 * unit, sp / 2);
        for (int i = 1; i < strokes.Count(); ++i) {
            if (strokes[i].right < stroke.left)
                left = std::max(left, x - (stroke.left - strokes[i].right) / 2);
            if (strokes[i].left > stroke.right)
                right = std::min(right, x + width + (strokes[i].left - stroke.right) / 2);
        }
        int top = 0, bottom = 0;
        LinesAt(st, x, &top, &bottom);
        Rect16 window;
        int m = 0, mean = 0, minimum = 0;
        if (!Profile(rle_, &window, left, top - unit, right, bottom + unit, profile_, &m, &mean, &minimum)) {
            accepted = false;
            continue;
        }
        const int level = m > mean + sp && m > minimum + sp ? m - m / 16 - unit : t + t / 2;
        Found& f = found[static_cast<std::size_t>(s - first)];
        int cls = MeasureStrokeWidthClass(window, level, &f.x, &f.width, profile_);
        // On a page turned back in place a stroke jogs a pixel aside along its height, so the
        // columns at its sides hold only part of it: a thick stroke can measure thin. Its width
        // then counts the columns that hold the lines and more than half of the rest.
        if (cls == 2) {
            int a = 0, b = 0;
            ExtendRun(profile_, window.right - window.left, f.x - window.left, (level + t) / 2, &a, &b);
            const int thin = std::max(4, 2 * unit);
            if (b - a > thin && b - a <= std::max(3, unit) + 2 * thin) {
                f.x = window.left + a;
                f.width = b - a;
                cls = 4;
            }
        }
        // A system barline crosses the whole stave: the stroke must reach from the top line to
        // the bottom line, and a class too wide for a barline is none.
        const bool ok = (cls == 2 || (cls == 4 && m >= 4 * sp - minimum)) && m >= bottom - top - unit;
        if (!ok) {
            accepted = false;
            continue;
        }
        f.kind = cls;
        if (f.x < st.startX - unit) {
            f.x = st.startX;
            f.width = std::max(3, unit);
            f.kind = kBarThin;
        }
        if (std::abs(f.x - st.startX) <= 2 * unit) f.kind = kBarOpening;
        // ends: the strip of a spacing beyond each end line is not filled by the stroke
        int sm = 0, smean = 0;
        Rect16 strip;
        Profile(rle_, &strip, f.x, top - sp, f.x + std::max(1, f.width), top, profile_, &sm, &smean);
        f.top = sm < (strip.bottom - strip.top) - unit;
        Profile(rle_, &strip, f.x, bottom + 1, f.x + std::max(1, f.width), bottom + 1 + sp, profile_, &sm,
                &smean);
        f.bottom = sm < (strip.bottom - strip.top) - unit;
        // a stave joined to a neighbour need not end there; one that is not must, except that the
        // system's top stave may carry on up into the barline of a small stave over some of its
        // bars: a stroke going on for a whole stave's height with no head at its ends
        if (!(st.barlineGroup & kGroupPrevious) && !f.top &&
            !(s == first && RunsOnAbove(st, f.x, f.width, top)))
            accepted = false;
        if (!(st.barlineGroup & kGroupNext) && !f.bottom) accepted = false;
    }
    if (!accepted) return 0;
    // another gap stroke close by: a double or final barline, whose strokes stand side by side
    bool paired = false;
    for (int i = 1; i < strokes.Count(); ++i) {
        const BarlineRecord& o = strokes[i];
        if (o.kind == 0 || (o.left == stroke.left && o.right == stroke.right)) continue;
        paired |= o.left <= stroke.right + 2 * unit && o.right >= stroke.left - 2 * unit;
    }
    for (int s = first; s < end; ++s) {
        Found& f = found[static_cast<std::size_t>(s - first)];
        const StaveRecord& st = staves[s];
        // joined: strokes cross a gap beside the stave (the group bits are settled only later)
        const bool lone = !(st.barlinePass & (kPassContinuesAbove | kPassContinuesBelow));
        if (lone && !paired && f.x - st.startX >= st.spacing && st.endX - (f.x + f.width) >= st.spacing &&
            !StandsFreeOfHeads(st, f.x, f.width))
            f.kind = 0;
        BarlineList& list = *BarlinesOf(s);
        bool near = false;
        for (int i = 1; i < list.Count(); ++i) near |= std::abs(list[i].left - f.x) < std::max(1, unit / 2);
        if (near || list.Count() >= BarlineList::kRecords) continue;
        SetCurrentStave(s);
        BarlineRecord& r = list[list.Count()];
        WriteBarlineRecord(&r, f.x, std::max(1, f.width));
        r.kind = static_cast<std::uint16_t>(f.kind);
        list.SetCount(list.Count() + 1);
        list.TopEnds() = static_cast<std::int16_t>(list.TopEnds() + f.top);
        list.BottomEnds() = static_cast<std::int16_t>(list.BottomEnds() + f.bottom);
    }
    return 1;
}

// On a stave of its own the stroke of a system barline may be a note's stem: the strips three
// units wide beside it, from a unit to eight units beyond the top and the bottom line, must hold
// no head (more than a unit of columns with half a spacing of ink). Ledger lines and a stem's
// flag give less ink a column; lyrics lie further below.
bool CPageRecognizer::StandsFreeOfHeads(const StaveRecord& st, int x, int width) {
    const int unit = unit_, sp = st.spacing;
    int top = 0, bottom = 0;
    LinesAt(st, x, &top, &bottom);
    for (const int side : {-1, 1}) {
        const int left = side < 0 ? x - 1 - 3 * unit : x + width + 1;
        for (const int y : {top - 8 * unit, bottom + unit}) {
            Rect16 strip;
            int m = 0, mean = 0;
            if (!Profile(rle_, &strip, left, y, left + 3 * unit, y + 7 * unit, profile_, &m, &mean) ||
                m < sp / 2)
                continue;
            int tall = 0;
            for (int c = 0; c < strip.right - strip.left; ++c) tall += profile_[c] >= sp / 2;
            if (tall > unit) return false;
        }
    }
    return true;
}

bool CPageRecognizer::RunsOnAbove(const StaveRecord& st, int x, int width, int top) {
    const int unit = unit_, sp = st.spacing, right = x + std::max(1, width);
    if (top - 4 * sp < 0) return false;
    // the stroke's upper end: the first row up from the top line without its ink
    Rect16 rows;
    ProfileFigures f;
    if (!ClippedRunProfile(rle_, true, x, std::max(0, top - 12 * sp), right, top, 2000, profile_, &f, &rows))
        return false;
    int end = rows.bottom;
    while (end > rows.top && profile_[end - 1 - rows.top] > 0) --end;
    if (top - end < 4 * sp) return false;
    // no head beside that end (a stem's): strips three units wide over a spacing about it
    for (const int side : {-1, 1}) {
        const int left = side < 0 ? x - 1 - 3 * unit : right + 1;
        Rect16 strip;
        int m = 0, mean = 0;
        if (!Profile(rle_, &strip, left, end - sp, left + 3 * unit, end + sp, profile_, &m, &mean) ||
            m < sp / 2)
            continue;
        int tall = 0;
        for (int c = 0; c < strip.right - strip.left; ++c) tall += profile_[c] >= sp / 2;
        if (tall > unit) return false;
    }
    return StandsFreeOfHeads(st, x, width);
}

namespace {

// The brace test of a stroke's level-count histogram (COUNTS[k]: the columns of the stroke with
// at least k pixels of ink, H levels): a line fit first, then a parabola fit, within the bounds
// of the first (WIDE false) or the second search.
bool GroupMarkFits(const std::int16_t* counts, int h, int unit, bool wide) {
    double slope = 0, intercept = 0, residual = 0;
    const int n = FitLineToValues(counts + 1, h, unit, &slope, &intercept, &residual);
    if (n > h / 4) {
        const double d = std::fabs(intercept - counts[1]);
        if (slope > (wide ? -0.5 : -0.55) && slope < -0.1 && ((d < 4 && residual < 4) || d + residual < 8))
            return true;
    }
    double a = 0, b = 0, c = 0, fit = 0;
    const int n2 = FitParabolaToValues(counts + 1, h, unit, &a, &b, &c, &fit);
    return n2 > h / 4 && (n == 0 || fit < residual) && a > 0 && a < 0.05 && b > -1.2 &&
           b < (wide ? -0.12 : -0.2) && c > 10 && c < (wide ? 40 : 30);
}

}  // namespace

void CPageRecognizer::FindStaveGroupMarks() {
    struct Mark {
        int left = -1, right = -1;  // the stroke beside the stave nearest to it, -1 when none
        bool fitted = false;        // a stroke passed the brace test
    };
    const int n = staves_->count, unit = unit_;
    std::vector<Mark> marks(static_cast<std::size_t>(n));
    std::vector<std::int16_t> counts;
    std::int16_t peaks[200];
    for (int s = 0; s < n; ++s) {
        StaveRecord& st = staves_->staves[s];
        for (std::int32_t& word : st.braceFlags) word = 0;
        if (st.columnCount <= 0) continue;
        const StaveColumn& c0 = st.columns[0];
        const int height = c0.y[4] - c0.y[0];
        // The strokes are searched over the stave's rows: first those at least half its height
        // within one height of its start (test A), then, when none passes, those at least a
        // quarter of its height within two heights (test B).
        for (int search = 0; search < 2 && !marks[static_cast<std::size_t>(s)].fitted; ++search) {
            Rect16 rect;
            int m = 0, mean = 0;
            if (!Profile(rle_, &rect, c0.x - (search + 1) * height, c0.y[0], c0.x + unit, c0.y[4] + 1,
                         profile_, &m, &mean))
                continue;
            const int found =
                FindProfilePeaks(search == 0 ? height / 2 : height / 4, rect, profile_, peaks) / 2;
            const int h = rect.bottom - rect.top;
            counts.assign(static_cast<std::size_t>(h) + 2, 0);
            // up to five strokes, the nearest to the stave first
            for (int p = found - 1; p >= std::max(0, found - 5); --p) {
                const int x = peaks[2 + 2 * p], w = peaks[3 + 2 * p];
                Mark& mark = marks[static_cast<std::size_t>(s)];
                if (mark.left < 0) {
                    mark.left = x;
                    mark.right = x + w;
                }
                LevelCountHistogram(rect, x, x + w, profile_, counts.data());
                if (GroupMarkFits(counts.data(), h, unit, search == 1)) {
                    mark = {x, x + w, true};
                    break;
                }
            }
        }
    }
    for (int k = 1; k < n; ++k) {
        StaveRecord& up = staves_->staves[k - 1];
        StaveRecord& lo = staves_->staves[k];
        if (!(lo.systemLinks & kStaveJoinsPrevious)) continue;
        const Mark& a = marks[static_cast<std::size_t>(k - 1)];
        const Mark& b = marks[static_cast<std::size_t>(k)];
        if (a.left < 0 || b.left < 0) continue;
        // One mark across the gap: the strokes beside both staves share columns, and every row
        // of the gap holds ink there (a brace or bracket drawn from one stave to the other).
        const int left = std::max(0, std::max(a.left, b.left) - 2 * unit);
        const int right = std::min(Width(), std::min(a.right, b.right) + 2 * unit);
        const int top = up.columns[0].y[4] + 1, bottom = lo.columns[0].y[0];
        ProfileFigures gap;
        if (ClippedRunProfile(rle_, true, left, top, right, bottom, 2000, profile_, &gap) &&
            gap.minimum > 0) {
            up.braceFlags[0] |= 4;
            lo.braceFlags[0] |= 8;
        }
        // Both strokes passed the brace test and are one mark: they share columns (a letter of an
        // instrument name beside one stave and a brace beside the other are not).
        if (a.fitted && b.fitted && std::max(a.left, b.left) <= std::min(a.right, b.right) + 2 * unit) {
            up.braceFlags[2] |= 4;
            lo.braceFlags[2] |= 8;
        }
    }
}
