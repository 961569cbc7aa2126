// The system pass of the staff stage: staves joined at their left ends by a system barline, a
// bracket or a brace crossing the gap between them make one system; barlines joining their right
// ends group them for the barline stage.
#include <algorithm>
#include <cstdlib>

#include "platform/interaction.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/profile_scans.h"
#include "recognition/recognition_ui.h"

namespace {

// A column profile of a window clipped to the page, with its maximum and mean.
struct WindowProfile {
    Rect16 rect;
    int maximum = 0;
    int mean = 0;

    int Left() const { return rect.left; }
    int Right() const { return rect.right; }
    int Height() const { return rect.bottom - rect.top; }
    bool Empty() const { return IsRectEmpty16(rect); }
};

WindowProfile TakeProfile(const CRleImage& rle, int left, int top, int right, int bottom,
                          std::int16_t* values) {
    WindowProfile w;
    ProfileFigures f;
    ClippedRunProfile(rle, false, left, top, right, bottom, 0, values, &f, &w.rect);
    w.maximum = f.maximum;
    w.mean = f.mean;
    return w;
}

// The last high column of W at LEVEL (W's left - 1 when none).
int LastHigh(const WindowProfile& w, int level, const std::int16_t* values) {
    return w.Empty() ? w.Left() - 1 : LastNotBelow(w.Left(), w.Right() - 1, level, values);
}

int LastLow(const WindowProfile& w, int level, const std::int16_t* values) {
    return w.Empty() ? w.Left() - 1 : LastBelow(w.Left(), w.Right() - 1, level, values);
}

// The start x and the first column's x of STAVE moved to X (kept on the page).
void MoveStart(StaveRecord* stave, int x, int width) {
    stave->startX = stave->columns[0].x = std::clamp(x, 0, std::max(0, width - 1));
}

// The end x of STAVE moved to X: the last column goes with it, so that no end lies right of it.
void MoveEnd(StaveRecord* stave, int x) {
    stave->endX = x;
    if (stave->columnCount > 0) stave->Last().x = x;
}

bool HasEdges(const StaveRecord& s) { return s.rightBlockX != 0 || s.rightEdgeX != 0; }

}  // namespace

int CPageRecognizer::GetSystems() {
    const int width = Width(), height = Height(), unit = unit_;
    HLOCAL handle = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, static_cast<SIZE_T>(2 * std::max(width, 1)));
    auto* values = handle ? static_cast<std::int16_t*>(LocalLock(handle)) : nullptr;
    if (!values) {
        if (handle) LocalFree(handle);
        ly::NotifyRecognitionError(kSystemsTextMemory, kSystemsCaptionError, MB_OK | MB_ICONERROR);
        return 0;
    }
    auto finish = [&](int result) {
        LocalUnlock(handle);
        LocalFree(handle);
        return result;
    };
    const int n = staves_->count;
    StaveRecord* staves = staves_->staves;

    // left ends: a tall stroke where the lines begin
    for (int s = 0; s < n; ++s) {
        StaveRecord& st = staves[s];
        st.systemLinks = st.barlineGroup = st.barlinePass = 0;
        if (st.columnCount <= 0) continue;
        const int sp = st.spacing, h2 = 2 * sp;
        const StaveColumn& c0 = st.columns[0];
        const int x0 = c0.x;
        // A stroke at the left end stands where the lines begin or before: the windows reach only
        // two units into the stave, so that a clef's bar a little further in is no system stroke.
        const int reach = 2 * unit;
        WindowProfile w = TakeProfile(rle_, x0 - sp, c0.y[0] - h2, x0 + reach, c0.y[3], values);
        if (w.maximum < h2 + h2 / 4) {
            // no low column found: the start stays; the first column goes with the start, as
            // everywhere, so that the stave's lines at its start are its first column's
            const int p = LastLow(w, std::max(2, unit), values);
            if (p >= w.Left()) MoveStart(&st, p, width);
        } else {
            st.systemLinks = w.maximum > 2 * h2 ? kStaveLeftStroke | kStaveJoinsPrevious : kStaveLeftStroke;
            MoveStart(&st, LastHigh(w, h2 + h2 / 4, values) - unit, width);
        }
        const int start = st.startX;
        w = TakeProfile(rle_, start - sp, c0.y[1], std::max(start, x0) + reach, c0.y[4] + h2, values);
        if (w.maximum > 2 * h2) {
            if (st.systemLinks == 0) MoveStart(&st, LastHigh(w, 2 * h2, values) - unit, width);
            st.systemLinks |= kStaveJoinsNext;
        }
    }
    if (n > 0) {
        staves[0].systemLinks &= ~kStaveJoinsPrevious;
        staves[n - 1].systemLinks &= ~kStaveJoinsNext;
    }

    // gaps: a stroke crossing the gap between neighbouring staves
    int inSystem = 1, previousP = 0, beforePreviousP = 0;
    for (int l = 1; l < n; ++l) {
        StaveRecord& u = staves[l - 1];
        StaveRecord& lo = staves[l];
        const int msp = std::max(u.spacing, lo.spacing);
        const int us = u.startX, ls = lo.startX;
        const int left = std::max(unit, std::min(us, ls) - 2 * msp),
                  right = std::min(width, std::max(us, ls) + 2 * msp);
        if (right - left >= width) {
            ly::NotifyRecognitionError(kSystemsTextMemory, kSystemsCaptionError, MB_OK | MB_ICONERROR);
            return finish(0);
        }
        const int gap = lo.columns[0].y[0] - u.columns[0].y[4];
        const int e = std::max(0, gap - 2 * msp);
        const WindowProfile w =
            TakeProfile(rle_, left, u.columns[0].y[4] + e / 4, right, lo.columns[0].y[0] - e / 4, values);
        const int h = w.Height();
        int p = LastHigh(w, h / 2 + h / 4, values) - unit;
        if (!(w.maximum > h / 2 + h / 8 && p > w.Left() + unit && p - w.Left() < 4 * h)) {
            u.systemLinks &= ~kStaveJoinsNext;
            lo.systemLinks &= ~kStaveJoinsPrevious;
            inSystem = 1;
            continue;
        }
        ++inSystem;
        if (p + 2 * unit < us && p + 2 * unit < ls) {
            const int q = LastHigh(w, h / 2, values) - unit;
            if (q < w.Right() - 2 * unit) p = q;
        } else if (p > us + 2 * unit && p > ls + 2 * unit) {
            const int q = LastHigh(w, h - h / 8, values) - unit;
            if (q > w.Left() + 2 * unit) p = q;
        }
        MoveStart(&u, p, width);
        MoveStart(&lo, p, width);
        if (inSystem >= 3) {
            const int tolerance = std::max(4, 2 * unit);
            if (std::abs(p - previousP) > tolerance &&
                (inSystem == 3 || std::abs(p - beforePreviousP) <= tolerance)) {
                StaveRecord& above = staves[l - 2];
                if (above.startX >= p - 2 * unit) MoveStart(&above, p, width);
            }
        }
        beforePreviousP = previousP;
        previousP = p;
        u.systemLinks |= kStaveJoinsNext;
        lo.systemLinks |= kStaveJoinsPrevious;
        // each stave's own edge of the stroke
        for (StaveRecord* st : {&u, &lo}) {
            const int sp = st->spacing;
            const StaveColumn& c0 = st->columns[0];
            const WindowProfile r =
                st == &u ? TakeProfile(rle_, p - sp / 2, c0.y[2], p + sp / 2, c0.y[4] + 2 * sp, values)
                         : TakeProfile(rle_, p - sp / 2, c0.y[0] - 2 * sp, p + sp / 2, c0.y[2], values);
            const int q = LastHigh(r, 3 * sp, values) - unit;
            if (q >= r.Left() - unit && std::abs(q - st->startX) <= 2 * unit) MoveStart(st, q, width);
        }
    }

    // right ends: barlines joining neighbouring staves
    for (int l = 1; l < n; ++l) {
        StaveRecord& u = staves[l - 1];
        StaveRecord& lo = staves[l];
        if (u.columnCount <= 0 || lo.columnCount <= 0) continue;
        const int msp = std::max(u.spacing, lo.spacing), lsp = lo.spacing;
        const int ue = u.endX, le = lo.endX;
        int left = std::max(0, std::min(ue, le) - 4 * msp);
        int right = std::min(width, std::max(ue, le) + msp / 2);
        // only staves whose right-end check found a block cap the window
        for (const StaveRecord* st : {&u, &lo})
            if (HasEdges(*st)) right = std::min(right, (st->rightBlockX + st->rightEdgeX + 1) / 2);
        const StaveColumn& ul = u.Last();
        const StaveColumn& ll = lo.Last();
        WindowProfile a, b, g;
        auto profiles = [&] {
            a = TakeProfile(rle_, left, ul.y[3], right, ul.y[3] + 3 * u.spacing, values);
            b = TakeProfile(rle_, left, ll.y[1] - 3 * lsp, right, ll.y[1], values);
            g = TakeProfile(rle_, left, ul.y[4], right, ll.y[0], values);
        };
        profiles();
        const int h = g.Height();
        const int bands = (a.maximum > a.Height() / 2) + (b.maximum > b.Height() / 2);
        const int f = resolution_ <= 192 ? h / 2 : h / 2 + h / 16;
        const bool joinedLeft = (u.systemLinks & kStaveJoinsNext) && (lo.systemLinks & kStaveJoinsPrevious);
        int strokeX = -1, j = 0, k = 0;
        // the stroke's right edge: the first column right of X with less ink than LEVEL
        auto rightEdge = [&](int x, int level) {
            int c = x + 1;
            while (c < g.Right() && values[c - g.Left()] >= level) ++c;
            return c;
        };
        bool test = false;
        if (bands == 2 && g.maximum > f) {
            strokeX = LastHigh(g, f / 2 + f / 4, values);
            if (joinedLeft && strokeX >= g.Left()) {
                k = rightEdge(strokeX, lsp);
                const int level = std::max(2 * lsp, g.maximum - (g.maximum - g.mean) / 3);
                j = strokeX;
                while (j - 1 >= g.Left() &&
                       (values[j - 1 - g.Left()] >= level || values[j - g.Left()] >= level))
                    --j;
                if (k - j < unit + lsp) {
                    if (u.endX - k > unit && u.endX - k < unit + lsp) MoveEnd(&u, k);
                    test = true;
                }
            }
        } else {
            left = std::max(0, left - 8 * msp);
            profiles();
            const int gl = resolution_ <= 192 ? h - (h >> 1) : h - (h >> 2);
            if (a.maximum > a.Height() / 2 && b.maximum > b.Height() / 2 && g.maximum > gl) {
                strokeX = LastHigh(g, gl / 4 + gl / 2, values);
                if (strokeX >= g.Left()) {
                    k = rightEdge(strokeX, lsp);
                    j = strokeX;
                    while (j - 1 >= g.Left() && values[j - 1 - g.Left()] >= 2 * lsp) --j;
                    test = joinedLeft && k - j < unit + lsp;
                }
            }
        }
        if (test) {
            Rect16 rect;
            int results = 0;
            for (int which = 0; which < 2; ++which) {
                const int s = l - 1 + which;
                StaveRecord& st = staves[s];
                SetCurrentStave(s);
                int at = strokeX, top = 0, bottom = 0;
                LinesAt(st, at, &top, &bottom);
                MakeRect16(&rect, std::max(0, std::min(j - unit / 2, strokeX - 2 * unit)), top,
                           std::min(width, std::max(k + unit / 2, strokeX + 2 * unit)),
                           std::min(height, bottom));
                if (TestStaveConnector(st, rect, st.spacing + st.columnThreshold / 8) > 0) {
                    st.barlineGroup |= kGroupConnector;
                    ++results;
                }
            }
            if (results == 2) {
                u.barlineGroup |= kGroupNext;
                lo.barlineGroup |= kGroupPrevious;
            }
        }
        if (strokeX >= 0) {
            for (StaveRecord* st : {&u, &lo}) {
                if (st == &u && l != 1) continue;
                if (st->endX >= strokeX) continue;
                const WindowProfile e =
                    TakeProfile(rle_, st->endX - unit, ul.y[4], st->endX + 2 * msp, ll.y[0], values);
                const int q = LastHigh(e, e.Height() - e.Height() / 8, values);
                if (q > st->endX) MoveEnd(st, q);
            }
        }
    }

    // barline groups: a system whose right-end connectors were not all confirmed is left to the
    // barline stage's tracing
    for (int first = 0; first < n; ++first) {
        if (staves[first].systemLinks & kStaveJoinsPrevious) continue;
        int last = first;
        while (last + 1 < n && (staves[last].systemLinks & kStaveJoinsNext)) ++last;
        bool unconfirmed = false, allNext = true;
        for (int s = first; s < last; ++s) {
            unconfirmed |= !(staves[s].barlineGroup & kGroupConnector);
            allNext &= (staves[s].barlineGroup & kGroupNext) != 0;
        }
        if (unconfirmed) {
            for (int s = first; s < last; ++s) staves[s].barlineGroup |= kGroupNext | kGroupMember;
            for (int s = first + 1; s <= last; ++s) staves[s].barlineGroup |= kGroupPrevious | kGroupMember;
        }
        if (last - first + 1 > 2 && allNext)
            for (int s = first; s <= last; ++s) staves[s].barlineGroup |= kGroupMember;
        first = last;
    }
    SetCurrentStave(0);
    if (n % 2 == 0) PairTwoStaveSystems();
    return finish(1);
}

void CPageRecognizer::PairTwoStaveSystems() {
    const int n = staves_->count;
    StaveRecord* staves = staves_->staves;
    int linked = 0;
    for (int s = 0; s + 1 < n; s += 2) {
        const int a = staves[s].systemLinks, b = staves[s + 1].systemLinks;
        if (!((a & kStaveJoinsNext) && !(a & kStaveJoinsPrevious) && (b & kStaveJoinsPrevious) &&
              !(b & kStaveJoinsNext)))
            return;
        const int ga = staves[s].barlineGroup, gb = staves[s + 1].barlineGroup;
        linked += (ga & kGroupNext) && !(ga & kGroupPrevious);
        linked += (gb & kGroupPrevious) && !(gb & kGroupNext);
    }
    if (linked <= n / 2) return;
    for (int s = 0; s + 1 < n; s += 2) {
        staves[s].barlineGroup |= kGroupNext;
        staves[s + 1].barlineGroup |= kGroupPrevious;
    }
}

void CPageRecognizer::LinesAt(const StaveRecord& stave, int x, int* top, int* bottom) const {
    std::int32_t ys[5];
    int at = x;
    GetStaffLinesAt(&at, ys, stave);
    *top = ys[0];
    *bottom = ys[4];
}
