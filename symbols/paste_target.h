#pragma once
// Where a pasted measure chunk lands.
#include <algorithm>
#include <cstdint>

#include "score/chunk.h"
#include "score/measure.h"

// The measure a copy pasted at POSITION of TARGET lands in: past the bar's end the following
// measures of the staff take it, POSITION made relative to the one answered; null past the
// staff's end.
inline CMeasure* PasteTarget(CMeasure& target, std::int64_t& position) {
    CMeasure* measure = &target;
    while (measure && position > CMeasureChunk::kBarEnd) {
        position -= CMeasureChunk::kBarEnd;
        measure = measure->GetNextInStaff();
    }
    position = std::max<std::int64_t>(position, 0);
    return measure;
}
