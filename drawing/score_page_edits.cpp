// Passes over a page's lines, recorded in the caller's open transaction; the page itself changes
// with the next layout.
#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "drawing/score_page.h"

void ScorePage::UnifyLineBarParams(CEditTransaction& transaction) {
    for (const auto& line : lines_)
        if (const ly::ILayoutBar* first = line->GetFirstBar()) line->CopyBarParamsFrom(transaction, *first);
}

void ScorePage::DeleteStaffRowsFrom(CEditTransaction& transaction, const ly::ILayoutStaff* staff,
                                    int barIndex) {
    for (const auto& line : lines_) {
        const ly::ILayoutBar* first = line->GetFirstBar();
        if (!first || first->GetBarIndex() < barIndex) continue;
        if (LineStaff* row = line->FindRowOfStaff(staff)) row->DeleteStaff(transaction);
    }
}
