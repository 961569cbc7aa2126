// Segno and coda signs above a stave: boxes of tall ink near the start of each bar, classified by
// the trained jump-sign classifier and filed with the jumps manager.
#include <algorithm>
#include <vector>

#include "recognition/driver/page_cutout.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/locate/loc_container.h"
#include "recognition/symbols/glyph_classifier.h"
#include "recognition/symbols/loc_exc.h"

namespace {

long Area(const RECT& r) { return long(r.right - r.left) * long(r.bottom - r.top); }

bool Meet(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The runs of consecutive entries of VALUES (COUNT of them) above LIMIT, as [first, end) pairs.
std::vector<std::pair<int, int>> RunsAbove(const std::int16_t* values, int count, int limit) {
    std::vector<std::pair<int, int>> runs;
    for (int i = 0; i < count;) {
        if (values[i] <= limit) {
            ++i;
            continue;
        }
        int end = i;
        while (end < count && values[end] > limit) ++end;
        runs.emplace_back(i, end);
        i = end;
    }
    return runs;
}

}  // namespace

char CLocContainer::DefaultJumpSignClassifier(const CImage& picture) {
    CJumpSignClassifier classifier;
    return classifier.Classify(picture);
}

bool CLocContainer::HasCodaStroke(const Rect16& box) const {
    const int middleX = (box.left + box.right) / 2, middleY = (box.top + box.bottom) / 2;
    const double longer = 0.8 * (box.right - box.left);
    for (int x = std::max(middleX - 3, 0); x <= middleX + 2 && x < rle_->Page().width; ++x) {
        int y = middleY, end = middleY;
        if (rle_->FindColumnRun(x, &y, &end) == 0 && end - y > longer) return true;
    }
    return false;
}

void CLocContainer::TestJumpBox(int stave, Rect16 box, int spacing, int* lastX) {
    const int s = spacing;
    // 4. Tall enough, traceable, and at least a spacing wide and high once traced.
    if (box.bottom - box.top < 1.5 * s) return;
    if (!rle_->TraceBlob(&box, 6 * s)) return;
    if (box.right - box.left < s || box.bottom - box.top < s) return;
    // 5. A filed sign larger than the box keeps its place; smaller ones go once the box is filed.
    const RECT rect = Rect16ToRect(box);
    std::vector<int> meeting;
    for (int i = 0; i < jumps_.GetCount(); ++i) {
        const RECT& other = jumps_.GetItem(i)->rect;
        if (!Meet(other, rect)) continue;
        if (Area(rect) < Area(other)) return;
        meeting.push_back(i);
    }
    *lastX = box.right;
    // 6. The box's picture, ink set, to the classifier.
    std::unique_ptr<CImage> picture =
        recognizer_ ? CutPageBox(recognizer_->Page(), recognizer_->PageBits(), box) : nullptr;
    if (!picture) return;
    const char answer = jumpClassifier_(*picture);
    // 7. A coda needs the vertical stroke through its middle.
    if (answer != 'S' && answer != 'C') return;
    if (answer == 'C' && !HasCodaStroke(box)) return;
    for (auto i = meeting.rbegin(); i != meeting.rend(); ++i) jumps_.RemoveItem(*i);
    jumps_.AddCharItem(stave, rect, answer);
}

int CLocContainer::ProcessStaveCandidate(int stave, int /*candidate*/, int* lastX) {
    const StaveList* staves = Staves();
    if (!recognizer_ || !rle_ || !staves || !lastX || stave < 0 || stave >= staves->count) return 0;
    const int s = staves->staves[stave].spacing;
    if (s <= 0) return 0;
    // 1. The window over the bar's start in the band above the stave.
    const Rect16& candidate = recognizer_->SymbolWindow().above;
    const int left = std::max(candidate.left - 4 * s, *lastX + 1);
    const int right = candidate.left + 4 * s;
    const int bottom = std::max(candidate.bottom - s / 2, 0);
    *lastX = right;
    const int width = std::min<int>(right, rle_->Page().width) - std::max(left, 0);
    const int height = std::min<int>(bottom, rle_->Page().height) - std::max<int>(candidate.top, 0);
    if (width <= 0 || height <= 0) return 0;
    Rect16 window;
    MakeRect16(&window, std::max(left, 0), std::max<int>(candidate.top, 0), std::max(left, 0) + width,
               std::max<int>(candidate.top, 0) + height);
    // 2. Columns with more ink than a spacing.
    std::vector<std::int16_t> columns(static_cast<std::size_t>(width)),
        rows(static_cast<std::size_t>(height));
    int minimum = 0, maximum = 0, mean = 0;
    rle_->ColumnRunProfile(window, &minimum, &maximum, &mean, columns.data());
    if (maximum <= s) return 0;
    // 3. Each span of such columns, cut by its blank rows into boxes.
    for (const auto& [first, end] : RunsAbove(columns.data(), width, s)) {
        const Rect16 span{std::int16_t(window.left + first), window.top, std::int16_t(window.left + end),
                          window.bottom};
        std::fill(rows.begin(), rows.end(), 0);
        rle_->RowRunProfile(span, &minimum, &maximum, &mean, rows.data());
        for (const auto& [top, stop] : RunsAbove(rows.data(), height, 0))
            TestJumpBox(stave,
                        Rect16{span.left, std::int16_t(window.top + top), span.right,
                               std::int16_t(window.top + stop)},
                        s, lastX);
    }
    return 0;
}
