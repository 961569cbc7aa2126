// The rest recogniser: the stave copy, box refinement, the block test of whole and half rests and
// the quarter test. Rectangles are right and bottom exclusive throughout.
#include "recognition/symbols/rest_recognizer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "recognition/driver/stave_column_threshold.h"

namespace {

// 1 - |x - centre| strictly inside (lo, hi), else 0.
double Term(double x, double lo, double hi, double centre) {
    // Both bounds are strict, and the score falls by the plain distance from the centre, not
    // scaled to the interval's width: 0.70 in (0.44, 0.91) around 0.65 gives 0.95, while 0.91
    // itself gives 0.
    return x > lo && x < hi ? 1 - std::fabs(x - centre) : 0;
}

}  // namespace

void CRestRecognizer::Bind(const CRleImage* rle, const CPageRecognizer* page, std::int16_t* profile,
                           int capacity) {
    rle_ = rle;
    page_ = page;
    profile_ = profile;
    capacity_ = capacity;
    // -1 marks a stave as not yet measured, so a threshold of the page bound before is not carried
    // over; SetStave measures each stave when it is first asked for.
    thresholds_.fill(-1);
}

// The checks come before any member is written, so a refused stave leaves the previous selection
// in place. LinesAt comes last because it reads the stave_ copied here.
bool CRestRecognizer::SetStave(const Rect16& box, int stave) {
    // an index the page does not hold, or a stave without spacing, has nothing to measure against
    const StaveList* list = page_ ? page_->Staves() : nullptr;
    if (!rle_ || !list || stave < 0 || stave >= kMaxStaves || stave >= list->count) return false;
    if (list->staves[stave].spacing <= 0 || list->staves[stave].columnCount <= 0) return false;
    stave_ = list->staves[stave];
    s_ = stave_.spacing;
    // measured once a page where the barline stage has not written it
    if (thresholds_[stave] < 0) thresholds_[stave] = StaveColumnThreshold(*rle_, stave_);
    t_ = thresholds_[stave];
    tFifth_ = t_ / 5;
    // With a spacing of 20 and a threshold of 15, tFifth_ is 3 and H_ is 95; Classify takes H_ as
    // the upper limit of a rest's height and width.
    H_ = t_ + 4 * s_;
    height_ = box.bottom - box.top;
    width_ = box.right - box.left;
    LinesAt((box.left + box.right) / 2);
    return true;
}

// y_ is shared state: NearLine and the tests answer for the column given here last, so a method
// that has moved its box calls this again before it measures against the lines. The address passed
// is that of the local copy of x.
void CRestRecognizer::LinesAt(int x) { page_->GetStaffLinesAt(&x, y_, stave_); }

bool CRestRecognizer::NearLine(int y, double distance) const {
    for (int k = 0; k < 5; ++k)
        if (std::abs(y - y_[k]) < distance) return true;
    return false;
}

CRestRecognizer::Run CRestRecognizer::RowRun(int x, int row) const {
    Run run;
    run.start = x;
    // The bounds are filled in for a blank run as well, and callers rely on that: they step to
    // run.end to reach the next run on the row.
    run.ink = rle_->FindRowRun(&run.start, &run.end, row) == 0 && run.end > run.start;
    return run;
}

CRestRecognizer::Run CRestRecognizer::ColumnRun(int column, int y) const {
    Run run;
    run.start = y;
    run.ink = rle_->FindColumnRun(column, &run.start, &run.end) == 0 && run.end > run.start;
    return run;
}

int CRestRecognizer::RowInk(int row, int left, int right) const {
    const std::int16_t* record = rle_->FindRow(row);
    // A row without a record counts as no ink, and the span is clipped to the page, so a box
    // reaching past the page edge cannot count as full there.
    return record ? RunOverlap(record, std::max(0, left), std::min<int>(right, rle_->Page().width)) : 0;
}

int CRestRecognizer::ColumnInk(int column, int top, int bottom) const {
    const std::int16_t* record = rle_->FindColumn(column);
    return record ? RunOverlap(record, std::max(0, top), std::min<int>(bottom, rle_->Page().height)) : 0;
}

// The block test works on the rectangle as handed in; the box is refined only after it fails.
// Every attempt runs on a copy, so *box changes only together with a true answer.
bool CRestRecognizer::Classify(Rect16* box, int stave, int* code, int* value) {
    *code = 0;
    *value = 0;
    if (!SetStave(*box, stave)) return false;
    // a candidate without rows or columns has no density to measure
    if (height_ <= 0 || width_ <= 0) return false;
    bool under = false;
    Rect16 block = *box;
    if (BlockTest(&block, &under)) {
        *box = block;
        *code = under ? kRestWhole : kRestHalf;
        return true;
    }
    Rect16 refined = *box;
    RefineBox(&refined);
    // The second pass trims and grows rows with the columns found by the first, since a row's kind
    // depends on the box's left edge and width.
    RefineBox(&refined);
    ExtendColumns(&refined);
    // Selecting the stave again takes height_, width_ and the line positions from the refined box,
    // which the limits below compare.
    if (!SetStave(refined, stave)) return false;
    if (refined.bottom < y_[0] - 4 * s_ || refined.top > y_[4] + 4 * s_) return false;
    // With a spacing of 20 and H_ of 95, the height must be 21 to 94 and the width 11 to 94. A box
    // that ExtendColumns has shrunk to no width also ends here.
    if (height_ >= H_ || width_ >= H_ || height_ <= s_ || 2 * width_ <= s_) return false;
    struct Test {
        bool (CRestRecognizer::*test)(Rect16*, int*);
        int code;
    };
    // The first test that accepts decides and scores are not compared between tests, so changing
    // the order can change the answer.
    static constexpr Test kTests[] = {{&CRestRecognizer::TestEighth, kRestEighth},
                                      {&CRestRecognizer::TestSixteenth, kRestSixteenth},
                                      {&CRestRecognizer::TestThirtySecond, kRestThirtySecond},
                                      {&CRestRecognizer::TestQuarter, kRestQuarter}};
    for (const Test& test : kTests) {
        Rect16 tried = refined;
        int score = 0;
        if ((this->*test.test)(&tried, &score)) {
            *box = tried;
            *code = test.code;
            *value = score;
            return true;
        }
    }
    return false;
}

// Decides whole or half by where the middle row lies against the second and third lines, or by a
// ledger line when it lies at neither, and then scores height, width and density. The outputs
// receive the result only on acceptance.
bool CRestRecognizer::BlockTest(Rect16* box, bool* underSecondLine) {
    const int h = box->bottom - box->top;
    *underSecondLine = false;
    if (h <= 0 || box->right <= box->left || h > 5 * s_) return false;
    const int c = (box->top + box->bottom) / 2;
    LinesAt((box->left + box->right) / 2);
    // The tolerance lets the middle row lie slightly on the far side of its line. With spacing 20,
    // tFifth_ 3 and lines at 100 and 120 it is 1, so rows 100 to 109 count as under the second
    // line and 111 to 120 as on the third.
    const int tolerance = (tFifth_ + 2) / 4;
    bool under = c - y_[1] < s_ / 2 && c - y_[1] > -tolerance;
    bool on = y_[2] - c < s_ / 2 && y_[2] - c > -tolerance;
    Rect16 block = *box;
    while (block.right < rle_->Page().width) {
        // Only the right edge grows, through columns whose ink run at the middle row is longer
        // than 85% of the block's height; the width w is taken afterwards.
        const Run run = ColumnRun(block.right, c);
        if (!run.ink || run.Length() <= 0.85 * h) break;
        ++block.right;
    }
    const int w = block.right - block.left;
    if (!under && !on) {
        // a ledger line across the top (a whole rest) or the bottom (a half rest)
        bool top = false, bottom = false;
        // Rows a fifth of a spacing to either side of each edge are searched, offsets -4 to 3 for
        // a spacing of 20. A run counts as a ledger line when it is more than half a spacing
        // longer than the block is wide.
        for (int d = -(s_ / 5); d < 0.2 * s_; ++d) {
            const Run above = RowRun(block.left, block.top - d);
            if (above.ink && above.Length() > w + s_ / 2) top = true;
            const Run below = RowRun(block.left, block.bottom + d);
            if (below.ink && below.Length() > w + s_ / 2) bottom = true;
        }
        // Long lines on both sides cannot tell a whole rest from a half rest.
        if (top && bottom) return false;
        under = top;
        on = bottom;
    }
    int minimum = 0, maximum = 0, mean = 0;
    // The profile takes one value per row, so the height must fit the buffer before it is filled.
    if (h > capacity_) return false;
    rle_->RowRunProfile(block, &minimum, &maximum, &mean, profile_);
    long ink = 0;
    for (int i = 0; i < h; ++i) ink += profile_[i];
    const double density = static_cast<double>(ink) / (static_cast<double>(h) * w);
    // Height 13, width 30 and density 0.95 at spacing 20 give (1 + 1 + 0.95) / 3 = 0.98. One
    // feature out of range leaves at most 0.67, so all three must lie inside their intervals to
    // pass 0.85.
    const double score =
        (Term(static_cast<double>(h) / s_, 0.44, 0.91, 0.65) +
         Term(static_cast<double>(w) / s_, 0.923, 1.96, 1.5) + Term(density, 0.89, 1.01, 1.0)) /
        3;
    if (score <= 0.85 || (!under && !on)) return false;
    *underSecondLine = under;
    *box = block;
    return true;
}

void CRestRecognizer::TrimRows(Rect16* box) {
    LinesAt((box->left + box->right) / 2);
    auto kind = [&](int row) { return RowKind(row, *box); };
    const double near = 0.3 * s_;
    // Works inward from the bottom and stops at the first row worth keeping; at least one row
    // remains. A full row goes only near a staff line, since elsewhere it may be part of the
    // symbol. A mixed row goes when the row further in is blank, or when both it lies near a line
    // and that next row is full.
    for (int row = box->bottom - 1; row > box->top; --row) {
        const int k = kind(row), above = kind(row - 1);
        const bool drop = k == 0 || (k == 1 && NearLine(row, near)) || (k == 2 && above == 0) ||
                          (k == 2 && above == 1 && NearLine(row, near));
        if (!drop) break;
        box->bottom = static_cast<std::int16_t>(row);
    }
    for (int row = box->top; row < box->bottom - 1; ++row) {
        const int k = kind(row), next = kind(row + 1);
        const bool drop = k == 0 || (k == 1 && NearLine(row, near)) ||
                          (k == 2 && next == 1 && NearLine(row, near)) || (k == 2 && next == 0);
        if (!drop) break;
        box->top = static_cast<std::int16_t>(row + 1);
    }
}

int CRestRecognizer::RowKind(int row, const Rect16& box) const {
    const Run run = RowRun(box.left, row);
    // One query is enough: if the run at the left edge does not span the whole width, the row must
    // change between ink and blank inside the box.
    if (run.start <= box.left && run.end >= box.right) return run.ink ? 1 : 0;
    return 2;
}

bool CRestRecognizer::ColumnBlankInBand(int column, int top, int bottom) const {
    // The band is blank only if the run at its top is blank and reaches its bottom, so a single
    // query answers for the whole band.
    const Run run = ColumnRun(column, top);
    return !run.ink && run.end >= bottom;
}

void CRestRecognizer::RefineBox(Rect16* box) {
    TrimRows(box);
    // the box grows again through mixed rows (the trimmed hook bands of the flag tests do not)
    while (box->bottom < rle_->Page().height && box->bottom < box->top + H_ &&
           RowKind(box->bottom, *box) == 2)
        ++box->bottom;
    while (box->top > 0 && box->top > box->bottom - H_ && RowKind(box->top - 1, *box) == 2) --box->top;
    LinesAt((box->left + box->right) / 2);
    // Leaves out the rows around each staff line, whose ink would keep every column from looking
    // blank. With spacing 20 and lines at 100 and 120, the band between them covers rows 106 to
    // 113.
    const int margin = static_cast<int>(0.3 * s_);
    // Six is the most that can be added: one band above the stave, four between its lines and one
    // below. Bands left empty after clipping to the box are dropped.
    Rect16 bands[6];
    int count = 0;
    auto add = [&](int top, int bottom) {
        top = std::max<int>(top, box->top);
        bottom = std::min<int>(bottom, box->bottom);
        if (top < bottom) MakeRect16(&bands[count++], box->left, top, box->right, bottom);
    };
    if (box->bottom > y_[0] - margin && box->top < y_[4] + margin) {
        add(box->top, y_[0] - margin);
        for (int k = 0; k < 4; ++k) add(y_[k] + margin, y_[k + 1] - margin);
        add(y_[4] + margin, box->bottom);
    } else {
        add(box->top, box->bottom);
    }
    const int width = rle_->Page().width;
    for (int b = 0; b < count; ++b) {
        // The edges carry over from band to band, so each band starts from the width reached by
        // the ones before it, and the limits are taken anew from the current edges.
        const int limitRight = std::min(width, box->left + H_);
        int right = box->right;
        while (right < limitRight && !ColumnBlankInBand(right, bands[b].top, bands[b].bottom)) ++right;
        const int limitLeft = std::max(0, box->left - H_);
        int left = box->left;
        while (left > limitLeft && !ColumnBlankInBand(left, bands[b].top, bands[b].bottom)) --left;
        box->right = static_cast<std::int16_t>(right);
        box->left = static_cast<std::int16_t>(left);
    }
    // the left edge stood on a blank column
    if (box->left + 1 < box->right) ++box->left;
}

bool CRestRecognizer::ColumnBlankBesideLines(int column, const Rect16& box) const {
    const double near = 0.35 * s_;
    // every ink run of the column inside the box must be a staff line's (at most 10 pixels) or lie
    // within the lines' margins inside the stave
    for (int y = box.top; y < box.bottom;) {
        const Run run = ColumnRun(column, y);
        // A run that does not move past y would keep the loop from ending.
        if (run.end <= y) break;
        if (run.ink) {
            bool line = false;
            for (int k = 0; k < 5; ++k)
                if (y_[k] >= run.start && y_[k] < run.end && run.Length() <= 10) line = true;
            if (!line) {
                // Only the part of the run inside the box is judged; ink beyond its top or bottom
                // does not count against the column.
                for (int r = std::max<int>(run.start, box.top); r < std::min<int>(run.end, box.bottom); ++r)
                    if (r < y_[0] || r > y_[4] || !NearLine(r, near)) return false;
            }
        }
        y = run.end;
    }
    return true;
}

// Moves both edges inward over columns that hold nothing but staff lines. A box made up only of
// such columns ends with no width.
void CRestRecognizer::ExtendColumns(Rect16* box) {
    LinesAt((box->left + box->right) / 2);
    // the left edge stops at the right edge and the right edge at the left edge
    while (box->left < box->right && ColumnBlankBesideLines(box->left, *box)) ++box->left;
    while (box->right > box->left && ColumnBlankBesideLines(box->right - 1, *box)) --box->right;
}

double CRestRecognizer::WidthFold(const Rect16& box) const {
    // Folds the ratio to 1.12 spacings so that too wide and too narrow both fall below 1: at
    // spacing 20 a width of 28 gives 1.25 and so 0.8, a width of 18 about 0.80.
    const double r = (static_cast<double>(box.right - box.left) / s_) / 1.12;
    return r <= 1 ? r : 1 / r;
}

double CRestRecognizer::ColumnFullness(const Rect16& box) {
    const int w = box.right - box.left, h = box.bottom - box.top;
    if (w <= 0 || h <= 0) return 0;
    int full = 0;
    for (int x = box.left; x < box.right; ++x)
        if (ColumnInk(x, box.top, box.bottom) >= h) ++full;
    // The share of columns that are not solid from top to bottom: 3 solid columns out of 30 give
    // 0.9.
    return 1 - static_cast<double>(full) / w;
}

// Counts full rows away from the staff lines, using the y_ of the last LinesAt call, and returns
// the share of the other rows.
double CRestRecognizer::OffLineRows(const Rect16& box) const {
    const int w = box.right - box.left, h = box.bottom - box.top;
    if (w <= 0 || h <= 0) return 0;
    int full = 0;
    for (int y = box.top; y < box.bottom; ++y)
        if (RowInk(y, box.left, box.right) >= w && !NearLine(y, 0.3 * s_)) ++full;
    return 1 - static_cast<double>(full) / h;
}

// True when the column profile jumps sharply between neighbours or rises, falls and rises again;
// TestQuarter rejects such a box. The profile takes one value per column, hence the check against
// the capacity.
bool CRestRecognizer::HasStaircase(const Rect16& box) {
    const int w = box.right - box.left;
    if (w <= 0 || w > capacity_) return false;
    int minimum = 0, maximum = 0, mean = 0;
    rle_->ColumnRunProfile(box, &minimum, &maximum, &mean, profile_);
    const int c = s_ >= 20 ? static_cast<int>(0.75 * s_) : s_;
    const int d = static_cast<int>(0.3 * s_);
    for (int i = 1; i < w; ++i)
        if (std::abs(profile_[i] - profile_[i - 1]) > c) return true;
    // rises and falls of more than d, each measured from the extreme reached since the last turn
    int low = profile_[0], high = profile_[0], rises = 0, last = 0;
    bool fellAfterRise = false;
    for (int i = 1; i < w; ++i) {
        const int v = profile_[i];
        low = std::min(low, v);
        high = std::max(high, v);
        // A rise counts only after a fall or at the start, so one long climb is counted once. With
        // spacing 20, d is 6 and the profile 10, 20, 8, 18 rises, falls and rises again, which
        // answers true without any jump above 15.
        if (last != 1 && v - low > d) {
            if (rises > 0 && fellAfterRise) return true;
            ++rises;
            last = 1;
            high = v;
        } else if (last != -1 && high - v > d) {
            if (rises > 0) fellAfterRise = true;
            last = -1;
            low = v;
        }
    }
    return false;
}

// Follows one run per row downwards and returns, in spacings, the longest stretch over which its
// left or right edge stays in place.
double CRestRecognizer::AlignedStreak(const Rect16& box) const {
    constexpr int kRows = 1024;
    const int rows = std::min(kRows, box.bottom - box.top);
    // the runs followed from the top row down, each under the middle of the one above (start -1
    // where the chain breaks: no ink there, or a run reaching outside the box)
    std::int16_t starts[kRows], ends[kRows];
    bool chained = false;
    int x = box.left;
    for (int i = 0; i < rows; ++i) {
        const int row = box.top + i;
        Run run = RowRun(chained ? x : box.left, row);
        // While no chain is held and the left edge is blank, the search goes on at the first run
        // to the right of it.
        if (!chained && !run.ink && run.end < box.right) run = RowRun(run.end, row);
        chained = run.ink && run.start >= box.left && run.end <= box.right;
        starts[i] = static_cast<std::int16_t>(chained ? run.start : -1);
        ends[i] = static_cast<std::int16_t>(chained ? run.end : -1);
        x = (run.start + run.end) / 2;
    }
    const int tolerance = std::max(1, static_cast<int>(0.05 * s_));
    const int middle = (box.bottom - box.top) / 2;
    int best = 0;
    for (int i = 0; i < rows; ++i) {
        // A stretch may start only at a narrow run, at most 0.3 spacings wide; the rows after it
        // are held to the edge's position, not to a width.
        if (starts[i] < 0 || ends[i] - starts[i] > 0.3 * s_) continue;
        for (int side = 0; side < 2; ++side) {
            const std::int16_t* edge = side == 0 ? starts : ends;
            int j = i + 1;
            while (j < rows && starts[j] >= 0 && std::abs(edge[j] - edge[i]) <= tolerance) ++j;
            // The stretch counts only if it reaches the middle row or below, so an edge that stays
            // straight in the upper half alone is ignored.
            if (j - 1 >= middle) best = std::max(best, j - i);
        }
    }
    return static_cast<double>(best) / s_;
}

// Averages thirteen features of the box: its size, its solid rows and columns, its column profile
// and the bends found from the bottom up. Lines are set for the box's centre first because
// OffLineRows needs them.
double CRestRecognizer::QuarterScore(const Rect16& box) {
    const int w = box.right - box.left, h = box.bottom - box.top;
    if (w <= 0 || h <= 0 || w > capacity_) return 0;
    LinesAt((box.left + box.right) / 2);
    const double s = s_;
    int minimum = 0, maximum = 0, mean = 0;
    rle_->ColumnRunProfile(box, &minimum, &maximum, &mean, profile_);
    int peakColumn = 0;
    for (int i = 0; i < w; ++i)
        if (profile_[i] == maximum) peakColumn = i;
    // the bends of the zigzag
    const int centre = (box.left + box.right) / 2;
    int lower = -1, lowerExtent = -1;
    for (int row = box.bottom - 1; row >= box.top + static_cast<int>(1.5 * s); --row) {
        // Rows whose run at the centre column is 1.3 spacings or longer are passed over, which
        // keeps staff lines from being taken for the widest row. On equal ink the lowest row
        // stays.
        if (RowRun(centre, row).Length() >= 1.3 * s) continue;
        const int extent = RowInk(row, box.left, box.right);
        if (extent > lowerExtent) lower = row, lowerExtent = extent;
    }
    // Features that are not found stay 0, which does not always score 0: the intervals of
    // upperOffset and upperWidth include 0 and then give 0.76 and 0.73.
    double lowerDepth = 0, lowerWidth = 0, upperOffset = 0, upperWidth = 0, upperDepth = 0,
           upperBendWidth = 0;
    if (lower >= 0) {
        lowerDepth = (box.bottom - 1 - lower) / (2 * s);
        lowerWidth = lowerExtent / s;
        // The upper row is sought within one spacing above the lower bend, and the upper bend
        // above that band, so the three never share a row.
        const int bandTop = std::max<int>(box.top, lower - s_);
        int upper = -1, upperExtent = -1;
        for (int row = bandTop; row < lower; ++row) {
            const int extent = RowInk(row, box.left, box.right);
            if (extent > upperExtent) upper = row, upperExtent = extent;
        }
        if (upper >= 0) {
            upperOffset = (upper - bandTop) / (2 * s);
            upperWidth = upperExtent / s;
        }
        int bend = -1, bendExtent = -1;
        for (int row = bandTop - 1; row >= box.top + static_cast<int>(0.3 * s); --row) {
            Run run = RowRun(box.left, row);
            if (!run.ink && run.end < box.right) run = RowRun(run.end, row);
            const int length =
                run.ink ? std::min<int>(run.end, box.right) - std::max<int>(run.start, box.left) : 0;
            if (length >= 1.3 * s) continue;
            const int extent = RowInk(row, box.left, box.right);
            if (extent > bendExtent) bend = row, bendExtent = extent;
        }
        if (bend >= 0) {
            upperDepth = (bandTop - bend) / (2 * s);
            upperBendWidth = bendExtent / s;
        }
    }
    // Each term is at most 1. The last one is not clipped: an aligned streak of 2 spacings gives
    // -0.8 and pulls the sum down.
    const double sum = Term(h / (2.55 * s), 0.79, 1.432, 1.16) + Term(WidthFold(box), 0.526, 1.006, 0.91) +
                       Term(OffLineRows(box), 0.923, 1.01, 0.999) +
                       Term(ColumnFullness(box), 0.69, 1.01, 0.98) +
                       Term(peakColumn / s, 0.133, 0.843, 0.429) +
                       Term(maximum / (2 * s), 0.699, 1.725, 1.274) + Term(lowerDepth, 0.022, 0.615, 0.374) +
                       Term(lowerWidth, 0.601, 1.288, 1.001) + Term(upperOffset, -0.01, 0.43, 0.24) +
                       Term(upperWidth, -0.01, 0.724, 0.271) + Term(upperDepth, 0.01, 0.524, 0.313) +
                       Term(upperBendWidth, 0.305, 1.14, 0.725) + (1 - std::fabs(AlignedStreak(box) - 0.2));
    // The 0.835 asked by TestQuarter needs a sum above 10.855, so two features may score 0 if the
    // other eleven lose less than 0.145 together.
    return sum / 13;
}

bool CRestRecognizer::TestQuarter(Rect16* box, int* value) {
    *value = 0;
    // Kept for the second scoring, which undoes the trimming and widening below.
    const Rect16 handed = *box;
    Rect16 b = *box;
    // a line across the top: the run through the left edge reaches past the right edge
    auto crossed = [&](int row) {
        const Run run = RowRun(b.left, row);
        return run.ink && run.end > b.right;
    };
    // Moves the top down until it and the two rows under it are free of crossing lines, so a line
    // starting slightly below the edge is removed too.
    while (b.top < b.bottom - 1 && (crossed(b.top) || (b.top + 1 < b.bottom && crossed(b.top + 1)) ||
                                    (b.top + 2 < b.bottom && crossed(b.top + 2))))
        ++b.top;
    if (HasStaircase(b)) return false;
    const int h = b.bottom - b.top, w = b.right - b.left;
    int empty = 0;
    for (int row = b.top; row < b.bottom; ++row)
        if (RowInk(row, b.left, b.right) == 0) ++empty;
    // At a height of 60, 3 blank rows still pass and 4 do not.
    if (static_cast<double>(empty) / h > 0.05) return false;
    while (b.bottom - 1 > b.top && 2 * RowInk(b.bottom - 1, b.left, b.right) >= w) --b.bottom;
    // the strokes walked up from the bottom widen the box
    Run run = RowRun((b.left + b.right) / 2, b.bottom - 1);
    if (!run.ink && run.end < b.right) run = RowRun(run.end, b.bottom - 1);
    for (int row = b.bottom - 2; run.ink && row >= b.top; --row) {
        const int from = std::max<int>(run.start, b.left), to = std::min<int>(run.end, b.right);
        const Run above = RowRun((from + to) / 2, row);
        if (!above.ink) break;
        // Both runs must be shorter than two spacings to widen the box; otherwise a staff line met
        // on the way up would stretch it along the stave.
        if (run.Length() < 2 * s_ && above.Length() < 2 * s_) {
            b.left = static_cast<std::int16_t>(std::min<int>(b.left, run.start));
            b.right = static_cast<std::int16_t>(std::max<int>(b.right, run.end));
        }
        run = above;
    }
    double score = QuarterScore(b);
    if (score <= 0.835) {
        // A near miss, from 0.7 up to 0.835, is scored once more on the rectangle as handed in; a
        // lower score ends the test.
        if (score < 0.7) return false;
        b = handed;
        score = QuarterScore(b);
        if (score <= 0.835) return false;
    }
    LinesAt((b.left + b.right) / 2);
    // A box wholly above or below the stave must have ink on every row except a tenth of a spacing
    // at each end, 2 rows for a spacing of 20.
    if (b.top >= y_[4] || b.bottom <= y_[0]) {
        const int from = b.top + static_cast<int>(0.1 * s_), to = b.bottom - static_cast<int>(0.1 * s_);
        for (int row = from; row < to; ++row)
            if (RowInk(row, b.left, b.right) == 0) return false;
    }
    *box = b;
    *value = static_cast<int>(score * 100);
    return true;
}
