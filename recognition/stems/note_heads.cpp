// The note heads of a stem: line positions in the stem's column, head tries left and right of
// the stem on every line and space, each try measured, the heads kept made consistent.
#include <algorithm>
#include <cstdlib>

#include "operations/properties.h"
#include "recognition/driver/ink_probe.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/rle_image.h"
#include "recognition/stems/head_image.h"
#include "recognition/stems/loc_owner.h"
#include "recognition/stems/loc_stem.h"
#include "recognition/stems/stave_params.h"
#include "recognition/stems/stem_geometry.h"
#include "recognition/symbols/loc_exc.h"

namespace {

constexpr int kColumnLines = 32;

// Whether ink touches the dot area R (right and bottom exclusive) from outside, corners included:
// a stroke's end rather than a dot standing free.
bool InkAround(const CInkProbe& probe, const RECT& r) {
    for (int x = r.left - 1; x <= r.right; ++x)
        if (probe.IsInk(x, r.top - 1) || probe.IsInk(x, r.bottom)) return true;
    for (int y = r.top; y < r.bottom; ++y)
        if (probe.IsInk(r.left - 1, y) || probe.IsInk(r.right, y)) return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------- the patch

StemPatch::StemPatch(const CRleImage& image, RECT rect) {
    left_ = std::max<int>(0, rect.left);
    top_ = std::max<int>(0, rect.top);
    right_ = std::min<int>(image.Page().width, rect.right);
    bottom_ = std::min<int>(image.Page().height, rect.bottom);
    if (left_ >= right_ || top_ >= bottom_) {
        left_ = top_ = right_ = bottom_ = 0;
        return;
    }
    const int w = right_ - left_;
    bits_.assign(static_cast<std::size_t>(w) * (bottom_ - top_), 0);
    for (int y = top_; y < bottom_; ++y) {
        std::uint8_t* row = bits_.data() + static_cast<std::size_t>(y - top_) * w;
        image.ForEachRowRun(y, left_, right_, [&](int start, int end) {
            const int from = std::max(start, left_), to = std::min(end, right_);
            std::fill(row + (from - left_), row + (to - left_), std::uint8_t(1));
        });
    }
}

// (the bits are 0 or 1 and nothing outside the patch is ink, so a count is a sum over the part
// of the span inside it)
int StemPatch::ColumnInk(int x, int top, int bottom) const {
    if (x < left_ || x >= right_) return 0;
    const int from = std::max(top, top_), to = std::min(bottom, bottom_);
    const std::size_t w = static_cast<std::size_t>(right_ - left_);
    const std::uint8_t* p = bits_.data() + static_cast<std::size_t>(x - left_);
    int n = 0;
    for (int y = from; y < to; ++y) n += p[static_cast<std::size_t>(y - top_) * w];
    return n;
}

int StemPatch::RowInk(int y, int left, int right) const {
    if (y < top_ || y >= bottom_) return 0;
    const int from = std::max(left, left_), to = std::min(right, right_);
    const std::uint8_t* row = bits_.data() + static_cast<std::size_t>(y - top_) * (right_ - left_);
    int n = 0;
    for (int x = from; x < to; ++x) n += row[x - left_];
    return n;
}

int StemPatch::RowRuns(int y, int left, int right) const {
    int runs = 0;
    bool previous = false;
    for (int x = left; x < right; ++x) {
        const bool ink = Ink(x, y);
        if (ink && !previous) ++runs;
        previous = ink;
    }
    return runs;
}

// ---------------------------------------------------------------- the stem's head step

int CLocStem::RecognizeNoteHeads(CStaveParams& params) {
    if (IsEmptyLocRect(stem)) throw new CLocExc_BadRect(stem.left, stem.top, stem.right, stem.bottom);
    recognised = 0;
    CountBeamLines(kTop, params);
    CountBeamLines(kBottom, params);
    if (FindHeadsOnStem(params) == 0) return 0;
    FindSideSymbols(params, 0);
    FindDots(params);
    if (noteCount == 0) return 0;
    DecideDirection();
    // heads belong at the stem's lower end when it goes up, at its upper end when it goes down
    const bool a = headsRect.top <= stem.top;
    const bool b = stem.bottom > headsRect.bottom;
    if ((direction == 0 && a && b) || (direction == 1 && !a && !b)) {
        while (noteCount > 0) RemoveNote(noteCount - 1);
        SortNotes();
        return 0;
    }
    if (filled && !HasSideMarks()) {
        flagRect = RECT{};
        flagCount = ly::ProgramSettingBoolOr(kHymnalFontsSetting, false)
                        ? FindFlagsHymnal(stem, direction == 0, &flagRect, params)
                        : FindFlags(stem, direction == 0, &flagRect, params);
        if (flagCount > 0) {
            flagMarker = 1;
            if (direction == 0)
                flagRect.top = std::min(flagRect.top, stem.top);
            else
                flagRect.bottom = std::max(flagRect.bottom, stem.bottom);
            // a flag whose tip hangs down beside the heads is not their dot; their own may lie
            // below the tip
            const CInkProbe probe(owner->Image());
            auto dropTips = [&]() {
                RECT tips{};
                for (int i = 0; i < noteCount; ++i)
                    if (notes[i].dotCount > 0 && LocRectsMeet(notes[i].dotsRect, flagRect) &&
                        InkAround(probe, notes[i].dotsRect)) {
                        const RECT tip = notes[i].dotsRect;
                        UniteLocRect(&tips, tip);
                        RemoveDotsUnder(tip);
                    }
                return tips;
            };
            const RECT tips = dropTips();
            if (!IsEmptyLocRect(tips)) {
                FindDots(params, &tips);
                dropTips();
            }
        }
    }
    // the chord's dots and its articulations; the stem's finishing searches them again once its
    // ends are trimmed
    RecountDots();
    FindArticulations(params);
    UpdateBounds(true);
    recognised = 1;
    return 1;
}

int CLocStem::FindHeadsOnStem(CStaveParams& params) {
    noteCount = 0;
    leftCount = rightCount = 0;
    for (CLocNote& note : notes) note.Clear();
    if (MakeHeadTries(params) == 0) return 0;
    // one bitmap of the stem's surroundings serves every try
    const int w = (9 * params.FilledWidth() + 4) / 8 + 2;
    int top = stem.top, bottom = stem.bottom;
    for (int i = 0; i < tryCount; ++i) {
        top = std::min<int>(top, tries[i].rect.top);
        bottom = std::max<int>(bottom, tries[i].rect.bottom);
    }
    const int margin = params.Height() / 2 + 4;
    const StemPatch patch(owner->Image(),
                          RECT{stem.left - 3 * w - 4, top - margin, stem.right + 3 * w + 4, bottom + margin});
    for (int i = 0; i < tryCount; ++i) {
        // the sixteenth head has no slot: the search ends with fifteen
        if (noteCount >= kNotes - 1) break;
        CLocNote& slot = notes[noteCount];
        const HeadTry& t = tries[i];
        if (TestHead(slot, t.side == 0 ? 1 : 0, t.step, t.rect, params, &patch)) {
            slot.used = 1;
            (slot.left ? leftCount : rightCount) += 1;
            ++noteCount;
        } else {
            slot.Clear();
        }
    }
    // the heads found are always made consistent, however the loop ended
    if (noteCount > 0) {
        ResolveHeadConflicts(params);
        RecomputeHeadRects();
    }
    SortNotes();
    const int H = params.Height();
    if (Height() >= (3 * H + 2) / 4)
        for (int i = 0; i < noteCount; ++i) {
            const int width = notes[i].head.right - notes[i].head.left;
            if (notes[i].filled)
                params.AddFilledHeadWidth(width);
            else
                params.AddHollowHeadWidth(width);
        }
    return noteCount;
}

void CLocStem::AddHeadTry(const RECT& rect, int step, int side) {
    if (tryCount >= kTries) throw new CLocExc_NoEmptyNoteTry;
    tries[tryCount].rect = rect;
    tries[tryCount].step = step;
    tries[tryCount].side = side;
    ++tryCount;
}

int CLocStem::MakeHeadTries(CStaveParams& params) {
    tryCount = 0;
    const int x = (stem.left + stem.right + 1) / 2;
    std::int32_t staff[5];
    int at = x;
    owner->Page().GetStaffLinesAt(&at, staff, *params.stave);
    const int a = (staff[4] - staff[0] + 2) / 4;
    const int w = 9 * params.FilledWidth() / 8;
    if (w <= 2 || a <= 4) return 0;
    const int H = params.Height();
    const int h = (H + 4) / 8;
    const int imageWidth = params.ImageWidth(), imageHeight = params.ImageHeight();
    int top = std::max<int>(0, stem.top - h);
    int bottom = std::min<int>(imageHeight - 1, stem.bottom + h);

    // the line positions of the two bands; the one that saw more ledger lines wins
    int ys[2][kColumnLines], n[2] = {0, 0}, topStep[2] = {0, 0}, found[2];
    RECT area[2] = {};
    const int bands[2][2] = {{x - (5 * w + 2) / 4 + 1, x + (w + 2) / 4 - 2},
                             {x - (w + 2) / 4, x + (5 * w + 2) / 4}};
    for (int k = 0; k < 2; ++k) {
        const int l = std::max(0, bands[k][0]), r = std::min(imageWidth - 1, bands[k][1]);
        found[k] =
            l < r ? FindColumnLines(l, r, top, bottom, staff, a, params, ys[k], &n[k], &topStep[k], &area[k])
                  : 0;
    }
    const int win = found[0] > found[1] || (found[0] == found[1] && n[1] >= n[0]) ? 0 : 1;
    ledgerCount = found[win];
    ledgerRect = area[win];
    const int count = n[win];
    if (count == 0) return 0;
    const int* lines = ys[win];

    // beams stay out of the range
    for (int end = 0; end < 2; ++end) {
        const CLocBeamCounts& c = counts[end];
        if (!c.Any()) continue;
        // the innermost line of the sides that have lines, half a line step further in
        const int l = c.left > 0 ? c.leftInner : c.firstEdge, r = c.right > 0 ? c.rightInner : c.firstEdge;
        if (end == kTop)
            top = std::max(top, std::max(l, r) + c.step / 2);
        else
            bottom = std::min(bottom, std::min(l, r) + c.step / 2);
    }

    try {
        for (int side = 0; side < 2; ++side) {
            const int l = side == 0 ? std::max<int>(0, stem.left - w) : stem.right;
            const int r = side == 0 ? stem.left : std::min<int>(imageWidth, stem.right + w);
            if (l >= r) continue;
            int i = 0;
            while (i < count && lines[i] < top) ++i;
            if (i == count) continue;
            int e = a - 2;
            auto make = [&](int centre, int step) {
                if (centre > bottom - e / 4 || centre + e / 2 >= imageHeight) return false;
                AddHeadTry(RECT{l, centre - e / 2, r, centre - e / 2 + e}, step, side);
                return true;
            };
            const int firstStep = topStep[win] - 2 * i;
            if (4 * (lines[i] - top) > 3 * a) {
                const int above = i > 0 ? (lines[i - 1] + lines[i]) / 2 : lines[i] - a / 2;
                make(above, firstStep + 1);
            }
            for (int j = i; j < count; ++j) {
                if (!make(lines[j], firstStep - 2 * (j - i))) break;
                const int next = j + 1 < count ? lines[j + 1] : lines[j] + a;
                e = (7 * (next - lines[j]) + 4) / 8;
                if (!make((lines[j] + next) / 2, firstStep - 2 * (j - i) - 1)) break;
            }
        }
    } catch (CLocExc_NoEmptyNoteTry* e) {
        delete e;
    }
    return tryCount;
}

int CLocStem::FindColumnLines(int left, int right, int top, int bottom, const std::int32_t* staff, int a,
                              CStaveParams& params, int* ys, int* count, int* topStep, RECT* area) const {
    *count = 0;
    *topStep = 136;
    *area = RECT{};
    if (top > bottom || left > right) return 0;
    const CRleImage& image = owner->Image();
    const int width = right - left + 1;
    // the band's rows and their black widths
    const int rows = bottom - top + 1;
    std::int16_t* profile = params.GetTrackBuffer(4);
    Rect16 band;
    MakeRect16(&band, left, top, right + 1, bottom + 1);
    int minimum, maximum, mean;
    image.RowRunProfile(band, &minimum, &maximum, &mean, profile);
    const int threshold = params.stave ? params.stave->columnThreshold : 0;
    // line groups: a middle row and the group's widest row
    struct Group {
        int y, width;
    };
    std::vector<Group> groups;
    for (int i = 0; i < rows;) {
        if (2 * profile[i] <= width) {
            ++i;
            continue;
        }
        int j = i, widest = 0;
        while (j < rows && 2 * profile[j] > width) widest = std::max<int>(widest, profile[j++]);
        const int thickness = j - i;
        const int grant = thickness < (2 * threshold + 6) / 5 ? width / 6 : 0;
        if (6 * (widest + grant) >= 5 * width) {
            // a head beside the line widens the rows touching it: the line lies in the middle
            // of the group's widest rows
            int first = i, last = j - 1;
            const int core = std::max(widest - width / 12, (5 * width + 5) / 6);
            if (widest >= core) {
                while (profile[first] < core) ++first;
                while (profile[last] < core) --last;
            }
            groups.push_back({top + (first + last) / 2, widest});
        }
        i = j;
    }
    // the strongest line in the window from LO to HI pixels beyond FROM (DIR -1 up, +1 down)
    auto strongest = [&](int from, int dir) {
        const int lo = (3 * a) / 4, hi = (4 * a + 2) / 3;
        int best = -1, bestWidth = -1;
        for (const Group& g : groups) {
            const int d = (g.y - from) * dir;
            if (d >= lo && d <= hi && g.width > bestWidth) best = g.y, bestWidth = g.width;
        }
        return best;
    };
    int above[kColumnLines], below[kColumnLines], nAbove = 0, nBelow = 0, ledgers = 0;
    auto ledger = [&](int y) {
        ++ledgers;
        const RECT r{left, y - 1, right + 1, y + 2};
        RECT* out = area;
        if (IsEmptyLocRect(*out))
            *out = r;
        else
            UniteLocRect(out, r);
    };
    for (int y = staff[0]; nAbove < kColumnLines;) {
        const int f = strongest(y, -1);
        const int next = f >= 0 ? f : y - a;
        if (next < top || next < 0) break;
        if (f >= 0) ledger(f);
        above[nAbove++] = next;
        y = next;
    }
    for (int y = staff[4]; nBelow < kColumnLines;) {
        const int f = strongest(y, 1);
        const int next = f >= 0 ? f : y + a;
        if (next > bottom) break;
        if (f >= 0) ledger(f);
        below[nBelow++] = next;
        y = next;
    }
    // top to bottom: the ledgers above (farthest first), the staff lines, the ledgers below
    int step = 136 + 2 * nAbove;
    bool first = true;
    auto put = [&](int y, int s) {
        if (y < top || y > bottom || *count >= kColumnLines) return;
        if (first) *topStep = s, first = false;
        ys[(*count)++] = y;
    };
    for (int k = nAbove - 1; k >= 0; --k, step -= 2) put(above[k], step);
    for (int k = 0; k < 5; ++k, step -= 2) put(staff[k], step);
    for (int k = 0; k < nBelow; ++k, step -= 2) put(below[k], step);
    return ledgers;
}
