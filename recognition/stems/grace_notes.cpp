// Grace notes in front of a stem: the small stem left of the chord, the classifier's word on a
// picture of it, and the staff step of its head.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

#include "recognition/driver/page_cutout.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/rle_image.h"
#include "recognition/stems/loc_owner.h"
#include "recognition/stems/loc_stem.h"
#include "recognition/stems/stave_params.h"
#include "recognition/symbols/glyph_classifier.h"

namespace {

// The ink runs of one column record, as (start, end) with end exclusive.
template <class Visit>
void ForEachColumnRun(const std::int16_t* record, Visit visit) {
    if (!record) return;
    const std::int16_t* pairs = record + kRunRecordHeader;
    const int count = (static_cast<std::uint16_t>(record[0]) - kRunRecordHeader) / 2;
    for (int i = 0; i < count; ++i)
        if (pairs[2 * i + 1] > pairs[2 * i]) visit(int(pairs[2 * i]), int(pairs[2 * i + 1]));
}

// round(A / C) for A >= 0 and C > 0.
int RoundedQuotient(int a, int c) { return c > 0 ? (2 * a + c) / (2 * c) : 0; }

}  // namespace

int CLocStem::DetectGraceNote(const CStaveParams& params, RECT* rect, std::int32_t* step) const {
    // 1.-2. The small stem left of the chord and its picture; 3. the classifier's word on it:
    //       anything but "0" is a grace note.
    RECT area{};
    try {
        const std::unique_ptr<CImage> picture = GracePicture(params, &area);
        if (!picture) return 0;
        CGraceNoteClassifier classifier;
        if (classifier.Classify(*picture) == '0') return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // 4. The head at the area's foot.
    RECT head = area;
    head.top = head.bottom - params.HollowWidth() / 2;
    *step = StaffStepAt(params, head);
    *rect = area;
    return 1;
}

std::unique_ptr<CImage> CLocStem::GracePicture(const CStaveParams& params, RECT* area) const {
    // left of the stem's bounds, reaching the staff lines; a small stem there
    *area = GraceSearchArea(params);
    if (IsEmptyLocRect(*area) || !owner) return nullptr;
    if (!FindGraceStem(area, params)) return nullptr;
    Rect16 box;
    MakeRect16(&box, area->left, area->top, area->right, area->bottom);
    const CPageRecognizer& page = owner->Page();
    return CutPageBox(page.Page(), page.PageBits(), box);
}

RECT CLocStem::GraceSearchArea(const CStaveParams& params) const {
    const int W = params.HollowWidth();
    RECT area{std::max<LONG>(0, bounds.left - 3 * W / 2), bounds.top, bounds.left - 5, bounds.bottom};
    if (IsEmptyLocRect(area) || !owner || !params.stave) return area;
    int x = (area.left + area.right) / 2;
    std::int32_t ys[5] = {};
    owner->Page().GetStaffLinesAt(&x, ys, *params.stave);
    area.top = std::min<LONG>(area.top, ys[0]);
    area.bottom = std::max<LONG>(area.bottom, ys[4] + 1);
    return area;
}

int CLocStem::StaffStepAt(const CStaveParams& params, const RECT& rect) const {
    if (!owner || !params.stave) return 128;
    int x = (rect.left + rect.right) / 2;
    std::int32_t ys[5] = {};
    owner->Page().GetStaffLinesAt(&x, ys, *params.stave);
    const int y = (rect.top + rect.bottom) / 2;
    const int s = std::max(params.stave->spacing, 2), d = s / 2;
    if (y >= ys[0] - d && y <= ys[4] + d) {
        // the positions of the steps 127..137 at this column, bottom up; the nearest wins
        int best = 128, distance = 1 << 30;
        for (int step = 127; step <= 137; ++step) {
            int at;
            if (step == 127)
                at = ys[4] + d;
            else if (step == 137)
                at = ys[0] - d;
            else if ((step & 1) == 0)
                at = ys[4 - (step - 128) / 2];
            else
                at = (ys[4 - (step - 129) / 2] + ys[3 - (step - 129) / 2]) / 2;
            const int away = std::abs(y - at);
            if (away < distance) {
                distance = away;
                best = step;
            }
        }
        return best;
    }
    // outside the stave one step per half line distance
    if (y < ys[0]) return 136 + RoundedQuotient(2 * (ys[0] - y), s);
    return 128 - RoundedQuotient(2 * (y - ys[4]), s);
}

int CLocStem::FindGraceStem(RECT* area, const CStaveParams& params) const {
    if (!owner || !params.stave || IsEmptyLocRect(*area)) return 0;
    const CRleImage& rle = owner->Image();
    const int W = params.HollowWidth(), s = params.stave->spacing;
    const int left = std::max<int>(area->left, 0), right = std::min<int>(area->right, rle.Page().width);
    if (left >= right) return 0;
    int top = std::max<int>(area->top, 0);
    const int bottom = std::min<int>(area->bottom, rle.Page().height);

    // 1. The ink of every vertical run inside the area; a run from above pulls the top up while
    //    the area stays lower than 8 s.
    long ink = 0;
    for (int x = left; x < right; ++x)
        ForEachColumnRun(rle.FindColumn(x), [&](int start, int end) {
            if (end <= top || start >= bottom) return;
            if (start < top && bottom - start < 8 * s) top = start;
            ink += std::min(end, bottom) - std::max(start, top);
        });
    if (ink < static_cast<long>(W) * W) return 0;

    // 2. The tallest column; 3. its longest run inside the area is the grace stem.
    int tallest = 0, column = left;
    for (int x = left; x < right; ++x) {
        int height = 0;
        ForEachColumnRun(rle.FindColumn(x), [&](int start, int end) {
            if (end > top && start < bottom) height += std::min(end, bottom) - std::max(start, top);
        });
        if (height > tallest) {
            tallest = height;
            column = x;
        }
    }
    if (10 * tallest < 16 * s) return 0;
    int runTop = 0, runBottom = 0;
    ForEachColumnRun(rle.FindColumn(column), [&](int start, int end) {
        start = std::max(start, top);
        end = std::min(end, bottom);
        if (end - start > runBottom - runTop) {
            runTop = start;
            runBottom = end;
        }
    });

    // 4. A grace stem is 1.5 s to 3.1 s long; with its head below it no taller than 3.5 s.
    const int length = runBottom - runTop;
    if (2 * length < 3 * s || 10 * length > 31 * s) return 0;
    Rect16 found;
    MakeRect16(&found, std::max(column - W / 2, 0), runTop,
               std::min(column + W / 2 + 1, int(rle.Page().width)), runBottom);
    rle.GrowDownward(&found, (found.right - found.left) / 5);
    if (2 * (found.bottom - found.top) > 7 * s) return 0;
    *area = Rect16ToRect(found);
    return 1;
}
