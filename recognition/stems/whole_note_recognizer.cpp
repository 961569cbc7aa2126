// The whole-note recogniser: slices of a candidate box fitted to their ink and tested for an oval
// head with a hole on a staff position that its ledger lines confirm.
#include "recognition/stems/whole_note_recognizer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/rle_image.h"
#include "recognition/driver/shape_moments.h"
#include "recognition/stems/head_image.h"
#include "recognition/stems/loc_owner.h"
#include "recognition/stems/loc_stem.h"
#include "recognition/stems/stave_params.h"

namespace {

// Positions FindColumnLines may return.
constexpr int kColumnLines = 32;

}  // namespace

int CountHeadLedgerLines(const ILocOwner& owner, CStaveParams& params, const StaveRecord& stave,
                         const RECT& head, int step) {
    if (step >= 128 && step <= 136) return 0;
    const int most = std::min(20, (step > 136 ? (step - 136) / 2 : (128 - step) / 2) + 2);
    std::int32_t staff[5];
    int x = (head.left + head.right) / 2;
    owner.Page().GetStaffLinesAt(&x, staff, stave);
    const int a = (staff[4] - staff[0] + 2) / 4, space = stave.spacing;
    const int dx = (head.right - head.left) / 10;
    const int left = std::max(0, static_cast<int>(head.left) - dx);
    const int right = std::min<int>(owner.Image().Page().width - 1, head.right - 1 + dx);
    const int inside = static_cast<int>(0.3 * space), half = space / 2;
    const int top = step > 136 ? head.top + inside : staff[4] + half;
    const int bottom = step > 136 ? staff[0] - half : head.bottom - 1 - inside;
    CLocStem probe;
    probe.Reset(&owner);
    probe.stem = RECT{left, top, right + 1, bottom + 1};
    int ys[kColumnLines], n = 0, topStep = 0;
    RECT area{};
    const int found =
        probe.FindColumnLines(left, right, top, bottom, staff, a, params, ys, &n, &topStep, &area);
    return std::min(found, most);
}

CWholeNoteRecognizer::CWholeNoteRecognizer() = default;
CWholeNoteRecognizer::~CWholeNoteRecognizer() = default;

void CWholeNoteRecognizer::Init(const CRleImage* rle, const CPageRecognizer* recognizer,
                                const StaveList* list, std::int16_t* buffer, const ILocOwner* locOwner) {
    image = rle;
    page = recognizer;
    staves = list;
    profile = buffer;
    owner = locOwner;
    meanCount = 0;
    meanHeight = meanWidth = 0;
}

bool CWholeNoteRecognizer::PrepareStave(int index, const RECT& candidate) {
    slices = 0;
    if (!staves || index < 0 || index > kMaxStave || index >= staves->count) return false;
    stave = staves->staves[index];
    space = stave.spacing;
    if (space <= 0) return false;
    slices = static_cast<int>((candidate.bottom - candidate.top) / (0.9 * space));
    return slices > 0;
}

bool CWholeNoteRecognizer::Recognize(const RECT& candidate, int index, int* value, CStaveParams& params) {
    *value = 0;
    count = 0;
    if (!image || !page || !PrepareStave(index, candidate)) return false;
    params_ = &params;
    // the candidate's ink and enough around it for the neighbours of its heads
    patch_ =
        std::make_unique<StemPatch>(*image, RECT{candidate.left - 4 * space, candidate.top - 2 * space,
                                                 candidate.right + 4 * space, candidate.bottom + 2 * space});
    const int left = candidate.left, right = candidate.right, bottom = candidate.bottom;
    // rows at the top crossed whole by one line are passed over
    int top = candidate.top;
    while (top < bottom) {
        int x = left, end = left;
        if (image->FindRowRun(&x, &end, top) != 0 || x > left || end < right) break;
        ++top;
    }
    const int height = (bottom - top) / slices;
    if (height > 0)
        for (int i = 0; i < slices; ++i) {
            const RECT slice{left, top + i * height, right, top + (i + 1) * height};
            accepted = false;
            if (TestWindow(slice)) {
                TestNeighbours(heads[count - 1]);
                continue;
            }
            if (right - left <= 2) continue;
            // again from just after the slice's thinnest column
            Rect16 r;
            MakeRect16(&r, slice.left, slice.top, slice.right, slice.bottom);
            int minimum, maximum, mean;
            std::fill(profile, profile + (right - left), std::int16_t(0));
            image->ColumnRunProfile(r, &minimum, &maximum, &mean, profile);
            int thinnest = 0;
            while (thinnest < right - left && profile[thinnest] != minimum) ++thinnest;
            const RECT window{slice.left + thinnest + 1, slice.top, slice.right, slice.bottom};
            if (window.left < window.right && TestWindow(window)) TestNeighbours(heads[count - 1]);
        }
    patch_.reset();
    params_ = nullptr;
    return count > 0;
}

bool CWholeNoteRecognizer::TestWindow(RECT window) {
    if (!NormalizeWindow(&window) || !TestShape(window) || count >= kHeads) return false;
    heads[count] = window;
    codes[count] = code;
    ++count;
    accepted = true;
    return true;
}

void CWholeNoteRecognizer::TestNeighbours(const RECT& window) {
    const int w = window.right - window.left, f = (window.bottom - window.top) / 2;
    // left and lower, right and lower, right and higher, then left and higher when that one was
    auto beside = [&](int side, int dy) {
        for (const int dx : {w, 7 * w / 10}) {
            if (TestWindow(RECT{window.left + side * dx, window.top + dy, window.right + side * dx,
                                window.bottom + dy}))
                return true;
        }
        return false;
    };
    beside(-1, f);
    beside(1, f);
    if (beside(1, -f)) beside(-1, -f);
}

namespace {

// Whether INK pixels of a row between LEFT and RIGHT make a line crossing it whole.
bool IsLineInk(int ink, int left, int right) { return right > left && ink >= right - left - 1; }

}  // namespace

bool CWholeNoteRecognizer::IsLineRow(int y, int left, int right) const {
    return IsLineInk(patch_->RowInk(y, left, right), left, right);
}

bool CWholeNoteRecognizer::NormalizeWindow(RECT* window) const {
    const int s = space;
    const int pageWidth = image->Page().width, pageHeight = image->Page().height;
    int l = window->left, t = window->top, r = window->right, b = window->bottom;
    const bool narrow = 10 * (r - l) < 13 * s;
    if (narrow) {
        const int target = meanCount > 0 ? static_cast<int>(meanWidth + 0.5) : 2 * s;
        const int c = (l + r) / 2;
        l = c - target / 2;
        r = l + target;
    }
    l = std::max(0, l), r = std::min(pageWidth, r);
    t = std::max(0, t), b = std::min(pageHeight, b);
    if (l >= r || t >= b) return false;
    std::vector<char> kind;
    for (int pass = 0; pass < 2; ++pass) {
        // rows: of the stretches of ink rows half a space around the window, the one that meets
        // it most, without the lines at its ends
        const int lo = std::max(0, t - s / 2), hi = std::min(pageHeight, b + s / 2);
        kind.assign(static_cast<std::size_t>(hi - lo), 0);
        for (int y = lo; y < hi; ++y) {
            const int ink = patch_->RowInk(y, l, r);
            kind[y - lo] = ink == 0 ? 0 : IsLineInk(ink, l, r) ? 1 : 2;
        }
        int bestTop = -1, bestBottom = -1, bestOverlap = 0;
        for (int y = lo; y < hi;) {
            if (kind[y - lo] == 0) {
                ++y;
                continue;
            }
            int g0 = y, g1 = y;
            while (g1 < hi && kind[g1 - lo] != 0) ++g1;
            y = g1;
            while (g0 < g1 && kind[g0 - lo] == 1) ++g0;
            while (g1 > g0 && kind[g1 - 1 - lo] == 1) --g1;
            const int overlap = std::min(g1, b) - std::max(g0, t);
            if (g1 > g0 && overlap > bestOverlap) bestTop = g0, bestBottom = g1, bestOverlap = overlap;
        }
        if (bestTop < 0) return false;
        t = bestTop, b = bestBottom;
        // columns: those with ink in the rows no line crosses whole, a little beyond the window too
        std::vector<char> lineRow(static_cast<std::size_t>(b - t), 0);
        for (int y = t; y < b; ++y) lineRow[y - t] = kind[y - lo] == 1;
        auto headInk = [&](int x) {
            for (int y = t; y < b; ++y)
                if (!lineRow[y - t] && patch_->Ink(x, y)) return true;
            return false;
        };
        // a narrow window may hold one side of a head the box was cut through at its hole
        const int grow = narrow ? s / 2 : s / 4;
        int nl = l, nr = r;
        while (nl > std::max(0, l - grow) && headInk(nl - 1)) --nl;
        while (nr < std::min(pageWidth, r + grow) && headInk(nr)) ++nr;
        while (nl < nr && !headInk(nl)) ++nl;
        while (nr > nl && !headInk(nr - 1)) --nr;
        if (nl >= nr) return false;
        l = nl, r = nr;
    }
    // A stroke that leaves the head up or down for more than a space (a stem) is part of its ink:
    // the fit follows it, and the height then tells it is no whole note. Just beside the fitted
    // columns only a stroke that starts or ends at the head's rows counts (no line passing by).
    const int from = std::max(0, l - s / 4), to = std::min(pageWidth, r + s / 4);
    int top = t, bottom = b;
    // (the patch tells paper where it reaches: no run to look up there)
    auto paper = [&](int x, int y) { return patch_->Covers(RECT{x, y, x + 1, y + 1}) && !patch_->Ink(x, y); };
    for (int x = from; x < to; ++x) {
        const bool beside = x < l || x >= r;
        int y = b - 1, end = 0;
        if (!paper(x, b - 1) && image->FindColumnRun(x, &y, &end) == 0 && y <= b - 1 && end > b + s &&
            (!beside || y >= t))
            bottom = std::max(bottom, end);
        y = t;
        if (!paper(x, t) && image->FindColumnRun(x, &y, &end) == 0 && y < t - s && end > t &&
            (!beside || end <= b))
            top = std::min(top, y);
    }
    t = top, b = bottom;
    *window = RECT{l, t, r, b};
    return 2 * (b - t) > s && 2 * (r - l) > s;
}

void CWholeNoteRecognizer::FindLineThroughHead(const RECT& w) {
    onLine = false;
    lineRow = 0;
    const int h = w.bottom - w.top, middle = (w.top + w.bottom - 1) / 2;
    for (int d = 0; d <= h / 4; ++d)
        for (const int y : {middle - d, middle + d}) {
            if (y < w.top || y >= w.bottom || !IsLineRow(y, w.left, w.right)) continue;
            // the middle of the line's rows
            int a = y, z = y;
            while (a > w.top && IsLineRow(a - 1, w.left, w.right)) --a;
            while (z + 1 < w.bottom && IsLineRow(z + 1, w.left, w.right)) ++z;
            lineRow = (a + z) / 2;
            const int centre = (w.top + w.bottom - 1) / 2;
            const int edge = std::min(lineRow - w.top, w.bottom - 1 - lineRow);
            onLine = std::abs(lineRow - centre) < edge;
            return;
        }
}

void CWholeNoteRecognizer::MeasureHole(const RECT& w) {
    ringWidth = ringHeight = -1;
    ringRowWidth = 0;
    ringDrift = 1;
    const int cx = (w.left + w.right) / 2;
    // a stretch of whole rows at most this tall is a line crossing the head
    const int quotient = stave.columnThreshold / 5;
    const int limit = quotient > 6 ? quotient + 2 : 9;
    std::vector<char> line(static_cast<std::size_t>(w.bottom - w.top), 0);
    for (int y = w.top; y < w.bottom;) {
        if (!IsLineRow(y, w.left, w.right)) {
            ++y;
            continue;
        }
        int z = y;
        while (z < w.bottom && IsLineRow(z, w.left, w.right)) ++z;
        if (z - y <= limit)
            for (int k = y; k < z; ++k) line[k - w.top] = 1;
        y = z;
    }
    int widest = 0, shortRuns = 0, rows = 0, total = 0;
    for (int y = w.top; y < w.bottom; ++y) {
        if (line[y - w.top]) continue;
        ++rows;
        // the ring right of the hole: the run holding the centre is no part of it
        int from = cx;
        while (from < w.right && patch_->Ink(from, y)) ++from;
        for (int x = from; x < w.right;) {
            if (!patch_->Ink(x, y)) {
                ++x;
                continue;
            }
            int e = x;
            while (e < w.right && patch_->Ink(e, y)) ++e;
            widest = std::max(widest, e - x);
            total += e - x;
            if (e - x < 2) ++shortRuns;
            x = e;
        }
    }
    if (shortRuns > 5) return;
    int tallest = 0, rises = 0, previousTop = -1;
    for (int x = cx; x < w.right; ++x) {
        int top = -1;
        for (int y = w.top; y < w.bottom;) {
            if (!patch_->Ink(x, y)) {
                ++y;
                continue;
            }
            int e = y;
            while (e < w.bottom && patch_->Ink(x, e)) ++e;
            tallest = std::max(tallest, e - y);
            for (int k = y; k < e && top < 0; ++k)
                if (!line[k - w.top]) top = k;
            y = e;
        }
        if (top >= 0) {
            if (previousTop >= 0 && top < previousTop) ++rises;
            previousTop = top;
        }
    }
    ringWidth = widest;
    ringHeight = tallest;
    ringRowWidth = rows > 0 ? total / rows : 0;
    const int columns = w.right - cx;
    ringDrift = columns > 1 ? static_cast<double>(rises) / (columns - 1) : 1.0;
}

int CWholeNoteRecognizer::CountMiddleCrossings(const RECT& w) const {
    const int y = (w.top + w.bottom - 1) / 2, cx = (w.left + w.right) / 2;
    const double tall = 0.2 * space;
    int crossings = 0;
    for (const int dir : {-1, 1}) {
        bool black = false;
        int x = cx;
        auto inside = [&](int v) { return v >= w.left && v < w.right; };
        while (inside(x)) {
            const bool ink = patch_->Ink(x, y);
            int e = x;
            while (inside(e) && patch_->Ink(e, y) == ink) e += dir;
            const int a = std::min(x, e - dir), z = std::max(x, e - dir);
            if (ink) {
                // a stroke: the vertical run through the run's middle column
                const int m = (a + z) / 2;
                int u = y, v = y;
                while (u > w.top && patch_->Ink(m, u - 1)) --u;
                while (v + 1 < w.bottom && patch_->Ink(m, v + 1)) ++v;
                if (v - u + 1 > tall) ++crossings;
                black = true;
            } else if (black && inside(e) && z - a + 1 > 2) {
                // a gap between two strokes
                ++crossings;
                const int g = (a + z) / 2;
                if (std::abs(g - cx) < std::min(g - w.left, w.right - 1 - g)) return 9;
            }
            x = e;
        }
    }
    return crossings;
}

int CWholeNoteRecognizer::StaffPositionCode(double cx, double cy) const {
    std::int32_t ys[5];
    int x = static_cast<int>(cx);
    page->GetStaffLinesAt(&x, ys, stave);
    const double half = space / 2.0;
    const double d = (ys[4] - cy) / half;
    int k = static_cast<int>(d);
    if (d > 0 && d - k > 0.5) ++k;
    const bool even = k % 2 == 0;
    if (onLine == even) return 128 + k;
    if (cy >= ys[0] - half && cy <= ys[4] + half) {
        if (onLine) {
            for (int n = 1; n <= 5; ++n)
                if (std::abs(ys[n - 1] - cy) <= half) return 128 + (5 - n) * 2;
        } else {
            for (int n = 1; n <= 4; ++n)
                if (cy >= ys[n - 1] && cy < ys[n]) return 128 + 7 - 2 * (n - 1);
        }
    }
    return 128 + k - 1;
}

bool CWholeNoteRecognizer::CheckLedgerLines(const RECT& w, int position) {
    // the count the position asks for first, so the search knows how many to look for
    expectedLedgers = position > 136 ? (position - 136) / 2 : position < 128 ? (128 - position) / 2 : 0;
    foundLedgers = 0;
    if (position >= 127 && position <= 137) return true;
    foundLedgers = CountHeadLedgerLines(*owner, *params_, stave, w, position);
    return foundLedgers == expectedLedgers;
}

void CWholeNoteRecognizer::AddToMeans(const RECT& w) {
    const double n = meanCount;
    meanWidth = (w.right - w.left) / (n + 1) + n / (n + 1) * meanWidth;
    meanHeight = (w.bottom - w.top) / (n + 1) + n / (n + 1) * meanHeight;
    ++meanCount;
}

bool CWholeNoteRecognizer::TestShape(const RECT& w) {
    headWidth = w.right - w.left;
    headHeight = w.bottom - w.top;
    FindLineThroughHead(w);
    for (int y = w.top + 1; y < w.bottom - 1; ++y)
        if (patch_->RowInk(y, w.left, w.right) == 0) return false;
    const double s = space;
    const double width = headWidth / s, height = headHeight / s;
    // the size and the place first: they need no measuring of the ring
    if (!(onLine ? width > 1.29 : width > 1.32) || width >= 2.51 || !(height > 0.49 && height < 1.51))
        return false;
    code = StaffPositionCode((w.left + w.right - 1) / 2.0, (w.top + w.bottom - 1) / 2.0);
    if (code < 117 || code > 145) return false;
    for (int i = 0; i < count; ++i)
        if (codes[i] == code) return false;
    MeasureHole(w);
    if (!onLine && ringWidth >= 0) {
        // a long bar inside the second or second-to-last row is no oval (an oval's own chord
        // there is half its width)
        for (const int y : {w.top + 1, w.bottom - 2}) {
            for (int x = w.left + 1; x < w.right - 1;) {
                if (!patch_->Ink(x, y)) {
                    ++x;
                    continue;
                }
                int e = x;
                while (e < w.right && patch_->Ink(e, y)) ++e;
                if (e < w.right && x > w.left && 10 * (e - x) > 6 * headWidth) ringWidth = -1;
                x = e;
            }
        }
    }
    const double rw = ringWidth / s, rh = ringHeight / s;
    if (!(rh > 0.49 && rh < 1.01) || (!onLine && ringRowWidth <= 3) || ringDrift >= 0.4) return false;
    if (!(rw > 0.24 && rw < 0.91)) return false;
    if (CountMiddleCrossings(w) >= 3) return false;
    CShapeMoments moments(image);
    moments.Compute(w.left, w.top, w.right, w.bottom);
    moment1 = moments.GetSum();
    moment2 = moments.Hu2RootSqrt();
    if (!onLine) {
        // a head that fills its space from line to line lost its top and bottom to the lines: flatter
        const bool clipped = IsLineRow(w.top - 1, w.left, w.right) && IsLineRow(w.bottom, w.left, w.right);
        const double most1 = clipped ? 0.45 : 0.422, most2 = clipped ? 0.36 : 0.236;
        if (!(moment1 > 0.31 && moment1 < most1 && moment2 > 0.02 && moment2 < most2)) return false;
    } else {
        if (!(moment1 > 0.24 && moment1 < 0.37)) return false;
        if (!((moment2 > 0.06 && moment2 < 0.205) || (moment2 > 0.2 && moment2 < 0.23 && count > 0)))
            return false;
    }
    if (!CheckLedgerLines(w, code)) return false;
    AddToMeans(w);
    return true;
}
