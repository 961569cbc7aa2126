/*
 * Builds an editable list of a part's staves and marks those that a given line shows. FromPart
 * copies the values out of the staves, and MarkLine finds entries through IndexOf by staff
 * pointer, so edited names do not affect the match.
 */
#include "dialogs/staff_list.h"

#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "score/part.h"
#include "score/staff.h"
#include "score/system_manager.h"

StaffList StaffList::FromPart(CPart& part) {
    StaffList list;
    list.part = &part;
    const CSystemManager* grid = part.GetGrid();
    if (!grid) return list;
    for (CStaff* staff : grid->GetStaves()) {
        // Skipped staves leave no gap, so an entry's index can be lower than the staff's place in
        // the grid.
        if (!staff || staff->GetOssiaKind() != CStaff::kNormal) continue;
        StaffListEntry entry;
        entry.staff = staff;
        entry.name = staff->GetName();
        entry.abbreviation = staff->GetAbbreviation();
        entry.templateIndex = staff->GetTemplateIndex();
        for (int v = 0; v < 4; ++v) entry.programs[std::size_t(v)] = staff->GetVoiceProgram(v) & 0x7F;
        list.entries.push_back(std::move(entry));
    }
    return list;
}

void StaffList::MarkLine(const ScoreLine* line) {
    // Old marks go first, so a null line leaves no entry marked.
    for (StaffListEntry& entry : entries) entry.inLine = false;
    if (!line) return;
    for (int n = 0; n < line->CountVisibleStaves(); ++n)
        if (const LineStaff* row = line->GetVisibleStaff(n); row && !row->IsOssia()) {
            const int i = IndexOf(dynamic_cast<const CStaff*>(row->GetStaff()));
            if (i >= 0) entries[std::size_t(i)].inLine = true;
        }
}

int StaffList::IndexOf(const CStaff* staff) const {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].staff == staff) return static_cast<int>(i);
    return -1;
}
