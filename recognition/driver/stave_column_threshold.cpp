// The column-count threshold of a stave, measured from its columns' ink.
#include "recognition/driver/stave_column_threshold.h"

#include <algorithm>
#include <vector>

// A threshold already in the record is returned as it stands. The measured rectangle runs from the
// first column to the last, so the columns must be in increasing x.
int StaveColumnThreshold(const CRleImage& rle, const StaveRecord& stave) {
    if (stave.columnThreshold > 0) return stave.columnThreshold;
    if (stave.columnCount <= 0) return 0;
    int top = stave.columns[0].y[0], bottom = stave.columns[0].y[4];
    for (int c = 1; c < stave.columnCount; ++c) {
        top = std::min<int>(top, stave.columns[c].y[0]);
        bottom = std::max<int>(bottom, stave.columns[c].y[4]);
    }
    // the lines' full thickness lies within half a spacing of their traced y
    const int margin = std::max(2, stave.spacing / 2);
    Rect16 rect;
    // The values are limited before the casts so that a sum above 32767 cannot wrap to a negative
    // edge.
    ClipRect16ToPage(&rect,
                     Rect16{static_cast<std::int16_t>(std::max(0, stave.columns[0].x)),
                            static_cast<std::int16_t>(std::max(0, top - margin)),
                            static_cast<std::int16_t>(std::min(32767, stave.Last().x + 1)),
                            static_cast<std::int16_t>(std::min(32767, bottom + margin + 1))},
                     rle.Page().width, rle.Page().height);
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width <= 0 || height < 3) return 0;
    std::vector<std::int16_t> profile(width), histogram(8 + height);
    int minimum = 0, maximum = 0, mean = 0;
    rle.ColumnRunProfile(rect, &minimum, &maximum, &mean, profile.data());
    if (rle.VerticalProjection(rect, profile.data(), histogram.data()) == 0) return 0;
    return histogram[6];
}

// A record whose measurement gives 0 still counts as having none, so another call measures it
// again.
void FillStaveColumnThresholds(const CRleImage& rle, StaveList* list) {
    for (int s = 0; s < list->count; ++s)
        if (list->staves[s].columnThreshold <= 0)
            list->staves[s].columnThreshold = StaveColumnThreshold(rle, list->staves[s]);
}
