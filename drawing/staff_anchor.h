#pragma once
// The anchors of a line's staves, kept in a score-wide pool.
#include <cstdint>

#include "drawing/hit_rects.h"
#include "platform/gdi.h"

class LineStaff;
class ScoreLine;

namespace ly {
class ILayoutStaff;
}

// A staff of the part placed on a line: where its properties are opened from.
struct StaffAnchor {
    ly::ILayoutStaff* staff = nullptr;
    LineStaff* row = nullptr;  // null when the staff is hidden in the line
    ScoreLine* line = nullptr;
    bool inUse = false;
    std::int32_t index = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;  // offset from the line's first row
    RECT rect{};         // for the current view
};

class StaffAnchorPool : public ly::IndexedRecords<StaffAnchor> {
public:
    std::int32_t Take();
    void Free(std::int32_t index);
};
