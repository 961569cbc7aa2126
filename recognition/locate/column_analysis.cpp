// Multi-measure rests: a thick bar on the middle staff line between two vertical end strokes of
// equal height, found in the column profile of a bar between staff lines 2 and 4.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/rle_image.h"
#include "recognition/driver/stave_list.h"
#include "recognition/driver/symbol_bands.h"
#include "recognition/locate/loc_container.h"

namespace {

// A vertical stroke: its columns [left, right) and the rows its runs through the middle line
// cover; height = bottom - top.
struct Stroke {
    int left = 0, right = 0;
    int top = 0, bottom = 0;
    int Height() const { return bottom - top; }
};

}  // namespace

void CLocContainer::AnalyzeColumn(int stave, int /*candidate*/) {
    if (!recognizer_ || !rle_ || !recognizer_->SymbolContext().stave) return;
    Rect16 rect = recognizer_->SymbolWindow().stave;
    AnalyzeColumn(stave, &rect);
}

void CLocContainer::AnalyzeColumn(int stave, Rect16* rect) {
    const StaveList* list = Staves();
    if (!list || !rle_ || stave < 0 || stave >= list->count || IsRectEmpty16(*rect)) return;
    const StaveRecord& record = list->staves[stave];
    const int S = record.spacing;
    // 1. Between staff lines 2 and 4 at the rectangle's left.
    std::int32_t lines[5];
    int x = rect->left;
    recognizer_->GetStaffLinesAt(&x, lines, record);
    rect->top = static_cast<std::int16_t>(lines[1]);
    rect->bottom = static_cast<std::int16_t>(lines[3]);
    const int middle = lines[2];
    if (IsRectEmpty16(*rect) || S <= 0) return;
    // 2. Strokes reach nearly from line 2 to line 4.
    const int width = rect->right - rect->left;
    std::vector<std::int16_t> profile(static_cast<std::size_t>(width), 0);
    int minimum = 0, maximum = 0, mean = 0;
    rle_->ColumnRunProfile(*rect, &minimum, &maximum, &mean, profile.data());
    const int T = 93 * (lines[3] - lines[1]) / 100;
    if (maximum < T) return;

    // The run through the middle line in column C: its height (end - 1 - start), or -1 on paper.
    auto runThrough = [&](int c, int* top, int* bottom) {
        int y = middle, end = 0;
        if (rle_->FindColumnRun(c, &y, &end) != 0) return -1;
        *top = y;
        *bottom = end - 1;
        return end - 1 - y;
    };
    bool havePrevious = false;
    Stroke previous;
    // 3. Column by column, each stroke measured at the first column after it.
    int start = -1;
    for (int i = 0; i <= width; ++i) {
        const bool ink = i < width && profile[std::size_t(i)] >= T;
        if (ink) {
            if (start < 0) start = i;
            continue;
        }
        if (start < 0) continue;
        Stroke stroke{rect->left + start, rect->left + i, 0, 0};
        start = -1;
        // 3.1 its rows; a stroke no run of which crosses the middle line is no end stroke
        bool found = false;
        for (int c = stroke.left; c < stroke.right; ++c) {
            int top = 0, bottom = 0;
            if (runThrough(c, &top, &bottom) < 0) continue;
            stroke.top = found ? std::min(stroke.top, top) : top;
            stroke.bottom = found ? std::max(stroke.bottom, bottom) : bottom;
            found = true;
        }
        // 3.2 out of range
        const int h = stroke.Height();
        if (!found || 2 * h > 7 * S || 10 * h < 9 * T) continue;
        // 3.3 a bar between it and the stroke before
        bool keep = true;
        if (havePrevious) {
            const int ph = previous.Height(), larger = std::max(ph, h);
            const int gapLeft = previous.right + 1, gapRight = stroke.left - 2;
            if (larger > 0 && 10 * std::abs(ph - h) < larger && gapRight - gapLeft >= S) {
                int sum = 0, last = -1;
                bool broken = false;
                for (int c = gapLeft; c < gapRight; ++c) {
                    int top = 0, bottom = 0;
                    const int height = runThrough(c, &top, &bottom);
                    if (height < 0) continue;
                    // neighbouring heights within a factor of two (no division: a 0 beside a
                    // non-zero height ends it)
                    if (last >= 0 && (height > 2 * last || last > 2 * height)) {
                        broken = true;
                        break;
                    }
                    sum += height;
                    last = height;
                }
                if (broken) {
                    keep = false;
                } else {
                    const int gap = gapRight - gapLeft;
                    // 0.45 <= sum / gap / S <= 1.5
                    const long long scaled = 100LL * sum, lower = 45LL * gap * S, upper = 150LL * gap * S;
                    if (scaled >= lower && scaled <= upper)
                        multiMeasureRests_.AddItem(stave, RECT{gapLeft, stroke.top, gapRight, stroke.bottom},
                                                   2);
                }
            }
        }
        // 3.4 the stroke before the next one
        if (keep) {
            previous = stroke;
            havePrevious = true;
        }
    }
}
