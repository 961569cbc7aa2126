// First- and second-time brackets above a stave: a thin line with a hook down at one end or both,
// marked on the barlines under its ends.
#include <algorithm>

#include "recognition/builder/score_builder.h"
#include "recognition/driver/rle_image.h"
#include "recognition/driver/stave_list.h"
#include "recognition/locate/loc_container.h"
#include "recognition/locate/span_recognizer.h"

namespace {

// How far the ink of column X hangs below the line on row Y. The first run at or after the row
// below the line counts; when that row is paper, the next run down does, unless it starts at or
// below STAVETOP (the stave's own lines: reach 0). -1 when that run starts B or more below the
// line, which is no bracket.
int HookReach(const CRleImage& image, int x, int y, int b, int staveTop) {
    const int width = image.Page().width, height = image.Page().height;
    if (x < 0 || x >= width || y + 1 >= height) return 0;
    int start = y + 1, end = y + 1;
    if (image.FindColumnRun(x, &start, &end) != 0) {
        if (end >= height || end >= staveTop) return 0;
        if (end - y >= b) return -1;
        start = end;
        if (image.FindColumnRun(x, &start, &end) != 0) return 0;
    }
    return end - std::max(start, y);
}

// The longest reach over the columns FROM, FROM + STEP, ... up to TO (exclusive); -1 as soon as
// one column has ink apart from the line.
template <class TopLine>
int LongestReach(const CRleImage& image, int from, int to, int step, int y, int b, int near,
                 const TopLine& topLineAt) {
    int longest = 0;
    for (int x = from; step > 0 ? x < to : x > to; x += step) {
        const int reach = HookReach(image, x, y, b, topLineAt(x) - near);
        if (reach < 0) return -1;
        longest = std::max(longest, reach);
    }
    return longest;
}

bool Contains(const RECT& outer, const RECT& inner) {
    return outer.left <= inner.left && inner.right <= outer.right && outer.top <= inner.top &&
           inner.bottom <= outer.bottom;
}

}  // namespace

void CSpanRecognizer::TraceEnding(const RECT& seed) {
    if (!stave_ || !params_.IsSetUp() || !params_.stave) return;
    int x1 = seed.left, x2 = seed.right;
    const int y = seed.top;
    const int c = (x1 + x2) / 2;
    // Within a staff space of a stave's band: never a bracket.
    auto inBand = [&](const CStaveParams& p) {
        const int s = p.stave->spacing;
        const int top = p.TopLineAt(c);
        return top - s <= y && y <= top + p.Height() + s;
    };
    if (inBand(params_)) return;
    int stave = staveIndex_;
    const CStaveParams* p = &params_;
    if (y > BottomLineAt(x1)) {
        // Below this stave: a bracket over the next one.
        if (staveIndex_ + 1 >= staveCount_) return;
        stave = staveIndex_ + 1;
        p = StaveParamsOf(stave);
        if (!p || !p->stave || inBand(*p)) return;
    }
    const int w = p->HollowWidth(), b = p->BeamThickness(), s = p->stave->spacing;
    if (MeanLineThickness(x1, y, x2, *p) >= 0.9 * b) return;
    int top = y;
    ExtendLine(&x1, y, &x2, &top);
    if (y - top > b) return;
    if (stave > 0 && y <= StaveBottomLineAt(stave - 1, x1)) return;
    if (x2 - x1 < 5 * w || IsEndingCovered(RECT{x1, y, x2, y})) return;

    const CRleImage& image = Image();
    const int near = p->stave->columnThreshold / 5 + 2;
    auto topLineAt = [p](int x) { return p->TopLineAt(x); };
    const int left = LongestReach(image, x1, x1 + w / 2, 1, y, b, near, topLineAt);
    if (left < 0) return;
    if (p->TopLineAt(x1) < y + left) return;
    const int right = LongestReach(image, x2 - 1, x2 - w / 2, -1, y, b, near, topLineAt);
    if (right < 0) return;
    const bool leftHook = left >= 1.5 * s, rightHook = right >= 1.5 * s;
    if (!leftHook && !rightHook) return;
    const RECT box{x1, y, x2, y + std::max(left, right)};
    RECT frame = box;
    if (container_->FindGuitarFrame(&frame)) return;
    if (box.bottom > p->TopLineAt(x1)) return;
    auto ending = std::make_unique<CEnding>();
    ending->stave = stave;
    ending->box = box;
    ending->leftHook = leftHook ? 1 : 0;
    ending->rightHook = rightHook ? 1 : 0;
    endings_.push_back(std::move(ending));
}

int CSpanRecognizer::MeanLineThickness(int x1, int y, int x2, const CStaveParams& params) const {
    const CRleImage& image = Image();
    const int b = params.BeamThickness();
    x1 = std::max(0, x1);
    x2 = std::min<int>(image.Page().width, x2);
    if (y < 0 || y >= image.Page().height) return 0;
    int total = 0, columns = 0;
    for (int x = x1; x < x2; ++x) {
        int start = y, end = y;
        if (image.FindColumnRun(x, &start, &end) != 0) continue;
        total += std::min(end - start, b);
        ++columns;
    }
    return columns ? total / columns : 0;
}

bool CSpanRecognizer::IsEndingCovered(const RECT& rect) const {
    return std::any_of(endings_.begin(), endings_.end(),
                       [&](const auto& ending) { return Contains(ending->box, rect); });
}

void CSpanRecognizer::EmitEndings(CScoreBuilder& builder, int slot) {
    for (const auto& ending : endings_) {
        if (!builder.SeekMeasure(slot, ending->stave)) continue;
        RECT frame = ending->box;
        if (container_->FindGuitarFrame(&frame)) continue;
        builder.AddBarline(slot, ending->box, ending->leftHook != 0, ending->rightHook != 0);
    }
}
