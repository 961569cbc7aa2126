#pragma once
// The staff rows of one line registered with a drawing context, as a laid-out line registers
// them: one barline group from the first row to the last.
#include <cstdint>
#include <vector>

#include "drawing/draw_context.h"

namespace drawtest {

struct RowSpaces {
    std::int32_t above = 0;
    std::int32_t below = 0;
};

// ROWS[i] becomes staff i of the line, with the line distance and the spaces of SPACES[i].
inline void AddLineRows(CScoreDrawContext& ctx, const std::vector<LineStaff*>& rows,
                        std::int32_t lineDistance, const std::vector<RowSpaces>& spaces) {
    const int count = static_cast<int>(rows.size());
    for (int i = 0; i < count; ++i) {
        ly::StaffRowArgs a;
        a.staffNumber = i;
        a.row = rows[std::size_t(i)];
        a.spaceAbove = spaces[std::size_t(i)].above;
        a.lineDistance = lineDistance;
        a.spaceBelow = spaces[std::size_t(i)].below;
        a.rowsInLine = count;
        a.firstOfLine = i == 0;
        a.lastOfLine = i + 1 == count;
        a.notGroupStart = i > 0;
        a.notGroupEnd = i + 1 < count;
        ctx.AddStaffRow(a);
    }
}

}  // namespace drawtest
