// Edits phrased in terms of a laid-out line and its staff rows. Each records score operations in
// the caller's open transaction; the line itself changes with the next layout.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "drawing/line_staff.h"
#include "drawing/page_model_internal.h"
#include "drawing/score_line.h"
#include "drawing/score_page.h"
#include "platform/interaction.h"
#include "score/barline.h"
#include "score/layout_seams.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/staff.h"
#include "score/system.h"
#include "score/system_manager.h"

using ly::StaffOf;

namespace {

// Turns commands given for a line into operations on the bars, measures and staves of the score,
// passing the caller's transaction to each one. Small helpers first collect the bars or measures
// concerned, over the line or on to the end of the part, and the methods then loop over that list.
// Widths, gaps and rows are read as the last layout left them, so the line must have been laid out
// before an edit. Merging asks the page for the neighbouring line and pairs bars by index.
constexpr UINT kMergeRefusedText = 61471;
// Room kept on both sides of a line split.
constexpr std::int32_t kSplitGap = 1800;

// Gives null for a null bar and for one that is not a CSystem, so callers test the result or leave
// the bar out.
CSystem* BarOf(ly::ILayoutBar* bar) { return dynamic_cast<CSystem*>(bar); }

// The measures of staff STAFFINDEX over LINE's bars or, with TOEND, from the line's first bar to
// the end of the part.
std::vector<CMeasure*> StaffMeasures(const ScoreLine& line, int staffIndex, bool toEnd) {
    std::vector<CMeasure*> measures;
    if (!toEnd) {
        for (const LineBarEntry& e : line.GetBarEntries())
            if (CMeasure* m = e.bar ? e.bar->GetMeasure(staffIndex) : nullptr) measures.push_back(m);
        return measures;
    }
    // The walk starts at the measure in the line's first bar. If that bar has none for the staff,
    // the list is empty.
    const ly::ILayoutBar* first = line.GetFirstBar();
    for (CMeasure* m = first ? first->GetMeasure(staffIndex) : nullptr; m; m = m->GetNextInStaff())
        measures.push_back(m);
    return measures;
}

// The line's bars, or its bars from the first to the end of the part.
std::vector<CSystem*> LineBars(const ScoreLine& line, bool toEnd) {
    std::vector<CSystem*> bars;
    if (!toEnd) {
        for (const LineBarEntry& e : line.GetBarEntries())
            if (CSystem* bar = BarOf(e.bar)) bars.push_back(bar);
        return bars;
    }
    // The list is complete before the caller edits anything, so an edit cannot disturb the walk
    // along the bars.
    for (CSystem* bar = BarOf(line.GetFirstBar()); bar; bar = bar->GetNext()) bars.push_back(bar);
    return bars;
}

// A missing neighbour counts as a refusal too and brings up the same message.
bool SameBarCount(const ScoreLine& line, const ScoreLine* other) {
    if (other && other->GetBarCount() == line.GetBarCount()) return true;
    AfxMessageBox(kMergeRefusedText, MB_OK | MB_ICONEXCLAMATION);
    return false;
}

// Bar i of LINE merges with bar i of OTHER, the line after it (AFTER) or before it; false at the
// first bar that cannot merge.
bool MergeBars(const ScoreLine& line, const ScoreLine* other, bool after, CEditTransaction& transaction) {
    if (!other) return false;
    const std::vector<CSystem*> own = LineBars(line, false), theirs = LineBars(*other, false);
    // Extra bars in the other line are left alone, but too few stop the walk. With three own bars
    // against two, bars 0 and 1 are merged and recorded, then i = 2 returns false.
    for (std::size_t i = 0; i < own.size(); ++i) {
        if (i >= theirs.size()) return false;
        if (!(after ? own[i]->SwapWithPrevious(*theirs[i], transaction)
                    : own[i]->SwapWithNext(*theirs[i], transaction)))
            return false;
    }
    return true;
}

}  // namespace

void ScoreLine::ResizeBars(CEditTransaction& transaction) {
    for (CSystem* bar : LineBars(*this, false)) bar->Resize(transaction, bar->GetActualWidth());
}

void ScoreLine::StretchBars(CEditTransaction& transaction, std::int32_t extra) {
    // Width x (area + extra) / area, in that order.
    for (CSystem* bar : LineBars(*this, false)) {
        // The extra is shared in proportion to width. With an area of 4000 and an extra of 400,
        // bars of 3000 and 1000 become 3300 and 1100. An area of 0 leaves the widths as they are,
        // since it cannot be divided by. The clamp comes before the cast because converting a
        // double outside the 32-bit range is undefined.
        double width = bar->GetActualWidth();
        if (barArea_ != 0) width = width * (double(barArea_) + extra) / double(barArea_);
        bar->Resize(transaction, std::int32_t(std::clamp(width, double(INT32_MIN), double(INT32_MAX))));
    }
}

void ScoreLine::ShowStaffMeasures(CEditTransaction& transaction, int staffNumber, bool toEndOfPart) {
    for (CMeasure* m : StaffMeasures(*this, staffNumber, toEndOfPart)) m->SetVisible(transaction, true);
}

void ScoreLine::ClearStaffWithOssias(CEditTransaction& transaction, int staffNumber, bool toEndOfPart) {
    // The first bar's staves decide which ossias belong to the staff, even when the clearing runs
    // on to the end of the part.
    const ly::ILayoutBar* first = GetFirstBar();
    if (!first) return;
    const int count = first->GetMeasureCount();
    auto kind = [&](int i) {
        const ly::ILayoutStaff* staff = first->GetStaff(i);
        return staff ? staff->GetOssiaKind() : 0;
    };
    // The range grows upward over ossias of the above kind and downward over those of the below
    // kind, stopping at the first staff of another kind. If staff 2 is an ossia above staff 3, and
    // staves 4 and 5 are ossias below it, clearing 3 clears 2 to 5.
    int from = staffNumber, to = staffNumber;
    while (from > 0 && kind(from - 1) == CStaff::kOssiaAbove) --from;
    while (to + 1 < count && kind(to + 1) == CStaff::kOssiaBelow) ++to;
    for (int s = from; s <= to; ++s)
        for (CMeasure* m : StaffMeasures(*this, s, toEndOfPart)) m->Clear(transaction, true);
}

void ScoreLine::SetStaffSpacing(CEditTransaction& transaction, int rowIndex, std::int32_t gapAbove,
                                std::int32_t gapBelow, std::int32_t lineDistance, bool toEndOfPart) {
    if (rowIndex < 0 || rowIndex >= int(rows_.size())) return;
    // Row indexes count the rows of this line, while measures are found by staff number. In a line
    // showing staves 0 and 2, row 1 stands for staff 2.
    const int staff = rows_[std::size_t(rowIndex)]->GetStaffNumber();
    for (CMeasure* m : StaffMeasures(*this, staff, toEndOfPart))
        m->SetSpacing(transaction, gapAbove, gapBelow, lineDistance);
}

void ScoreLine::SetBarParam(CEditTransaction& transaction, int param, std::int32_t value,
                            bool fromFirstBarOfPart) {
    // Other parameters are ignored. With fromFirstBarOfPart the walk still begins at this line's
    // first bar and runs to the end of the part, and it does so for the top gap alone.
    if (param != ly::kBarTopGap && param != ly::kBarNameOffset && param != ly::kBarHeaderGap) return;
    for (CSystem* bar : LineBars(*this, param == ly::kBarTopGap && fromFirstBarOfPart))
        bar->SetFavSysParam(transaction, param, value);
}

void ScoreLine::SetFirstBarHeaderGap(CEditTransaction& transaction, std::int32_t value) {
    if (CSystem* first = BarOf(GetFirstBar())) first->SetFavSysParam(transaction, ly::kBarHeaderGap, value);
}

void ScoreLine::CopyBarParamsFrom(CEditTransaction& transaction, const ly::ILayoutBar& source) {
    const auto* from = dynamic_cast<const CSystem*>(&source);
    if (!from) return;
    const std::vector<CSystem*> bars = LineBars(*this, false);
    // Starting at 1 leaves the first bar its own values, so a line of one bar does not change.
    for (std::size_t i = 1; i < bars.size(); ++i) from->CopyParamsTo(*bars[i], transaction, false);
}

void ScoreLine::AlignWithNextLine(CEditTransaction& transaction) {
    const ly::ILayoutBar* last = GetLastBar();
    if (!last) return;
    const ly::ILayoutBar* next = last->GetNextBar();
    CopyBarParamsFrom(transaction, next ? *next : *GetFirstBar());
}

void ScoreLine::AlignWithNextLineLeftIndent(CEditTransaction& transaction, std::int32_t value) {
    AlignWithNextLine(transaction);
    // The indent is set after the copying. At the end of the part the first bar is itself the
    // source, and setting it earlier would pass the new indent on to the other bars.
    if (CSystem* first = BarOf(GetFirstBar())) first->SetFavSysParam(transaction, ly::kBarLeftIndent, value);
}

void ScoreLine::AlignWithNextLineRightIndent(CEditTransaction& transaction, std::int32_t value) {
    AlignWithNextLine(transaction);
    // Set last for the same reason as the left indent.
    if (CSystem* first = BarOf(GetFirstBar())) first->SetFavSysParam(transaction, ly::kBarRightIndent, value);
}

void ScoreLine::SplitAtBarline(CEditTransaction& transaction, CChunk& chunk, std::int32_t x) {
    auto* barline = dynamic_cast<CBarlineChunk*>(&chunk);
    CSystem* a = barline ? barline->GetBarBefore() : nullptr;
    CSystem* b = barline ? barline->GetBarAfter() : nullptr;
    CSystem* f = BarOf(GetFirstBar());
    if (!a || !b || !f) return;
    const std::int64_t w = barArea_;
    auto clamp = [](std::int64_t v) {
        return std::int32_t(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    // The two indents divide the old area at x, less the gap on each side. With an area of 20000,
    // x at 8000 and old indents of 0, the right part is indented by 9800 and the left part by
    // 13800 from the right. That leaves 6200 and 10200 for the bars, with 3600 between them.
    b->SetFavSysParam(transaction, ly::kBarLeftIndent,
                      clamp(std::int64_t(f->GetParamValue(1)) + x + kSplitGap));
    f->SetFavSysParam(transaction, ly::kBarRightIndent,
                      clamp(std::int64_t(f->GetParamValue(2)) + w - x + kSplitGap));
    // The bars on both sides of the barline give up the width that the gap takes.
    a->Resize(transaction, a->GetNominalWidth() - kSplitGap);
    b->Resize(transaction, b->GetNominalWidth() - kSplitGap);
    // Taking off the line's height lifts the new line beside this one. A header gap of 500 and a
    // height of 6000 give -5500.
    b->SetFavSysParam(transaction, ly::kBarHeaderGap, clamp(std::int64_t(headerGap_) - GetHeight()));
    // Both halves should agree staff by staff, so the measures of the bar after the split take
    // these parameters from the first bar. A staff without a measure in either bar is passed over.
    for (int i = 0; i < f->GetMeasureCount(); ++i) {
        const CMeasure* from = f->GetMeasure(i);
        CMeasure* to = b->GetMeasure(i);
        if (!from || !to) continue;
        for (int p : {0, 2, 1, 3}) to->SetParam(transaction, p, from->GetParamValue(p));
    }
}

void ScoreLine::CollectVoiceUse(std::int32_t* table) const {
    // The caller's table must hold 400 entries, indexed by staff * 4 + voice, so voice 2 of staff
    // 7 is entry 30. Staves without a row in the line stay 0.
    std::fill(table, table + 400, 0);
    for (const auto& row : rows_) {
        const int staff = row->GetStaffNumber();
        if (staff < 0 || staff >= 100) continue;
        for (int v = 0; v < 4; ++v) table[staff * 4 + v] = row->HasVoice(v) ? 1 : 0;
    }
}

void ScoreLine::GetStaffHeights(std::int32_t (*table)[4]) const {
    // The table is cleared as one run of numbers, so it must really have kStaffTableRows rows of
    // four. Staves the line does not show keep zeros.
    std::fill(&table[0][0], &table[0][0] + ly::kStaffTableRows * 4, 0);
    for (const auto& row : rows_) {
        const int staff = row->GetStaffNumber();
        if (staff < 0 || staff >= ly::kStaffTableRows) continue;
        table[staff][0] = row->GetGapAbove();
        table[staff][1] = row->GetGapBelow();
        table[staff][2] = row->GetLineDistance();
        table[staff][3] = row->GetStaffHeight();
    }
}

bool ScoreLine::CanMergeWithPrevious() const {
    return SameBarCount(*this, page_ ? page_->GetPrevLine(this, true) : nullptr);
}

bool ScoreLine::CanMergeWithNext() const {
    return SameBarCount(*this, page_ ? page_->GetNextLine(this, true) : nullptr);
}

void ScoreLine::ApplyUnusedVoices(CEditTransaction& transaction, const std::int32_t* table, bool toEnd) {
    // The walk goes over the line's rows, so a 0 in the table for a staff without a row has no
    // effect.
    for (const auto& row : rows_) {
        const int staff = row->GetStaffNumber();
        if (staff < 0 || staff >= 100) continue;
        for (int v = 0; v < 4; ++v)
            if (table[staff * 4 + v] == 0) row->ApplyUnusedVoice(transaction, v, toEnd);
    }
}

void ScoreLine::ConvertVoices(CEditTransaction& transaction, const int* order, int count, int mode) {
    std::vector<CSystem*> bars = LineBars(*this, false);
    // The first bar's conversion already goes on through the following bars; converting them
    // again would undo an order that is not ascending.
    if (mode == CSystem::kRelinkFollowing && bars.size() > 1) bars.resize(1);
    for (CSystem* bar : bars) bar->ConvertVoices(transaction, order, count, mode);
}

bool ScoreLine::MergeWithPrevious(CEditTransaction& transaction) {
    // The bar counts are not compared here. Ask CanMergeWithPrevious first, or a shorter neighbour
    // leaves a partly recorded merge for the caller to deal with.
    return MergeBars(*this, page_ ? page_->GetPrevLine(this, true) : nullptr, false, transaction);
}

bool ScoreLine::MergeWithNext(CEditTransaction& transaction) {
    return MergeBars(*this, page_ ? page_->GetNextLine(this, true) : nullptr, true, transaction);
}

CStaff* ScoreLine::InsertStaffNear(CEditTransaction& transaction, LineStaff& row, bool below, int type,
                                   std::int32_t x) {
    if (IndexOfStaffRow(&row) < 0) return nullptr;
    CStaff* own = StaffOf(row);
    CSystemManager* grid = own ? own->GetGrid() : nullptr;
    CPart* part = grid ? grid->GetPart() : nullptr;
    if (!part) return nullptr;
    // Indexes from here on count the staves of the grid, including those this line does not show,
    // so they are not row indexes.
    const int c = grid->IndexOfStaff(own);
    const int n = grid->GetStaffCount();
    auto kind = [&](int i) { return grid->GetStaff(i) ? grid->GetStaff(i)->GetOssiaKind() : 0; };
    auto hasRow = [&](int i) { return FindRowOfStaff(grid->GetStaff(i)) != nullptr; };

    CStaff* shown = nullptr;  // an existing staff to show instead of a new one
    int insertAt = -1;
    if (type == CStaff::kNormal && !below) {
        // Walks up past ossias to the next normal staff. If that one has no row in the line it is
        // shown; otherwise a new staff goes in behind its ossia below, or directly after it. With
        // 0 normal, 1 ossia below, 2 ossia above and c = 3, remembered is 2, so each ossia stays
        // with its own staff.
        int remembered = -1, i = c - 1;
        for (; i >= 0 && kind(i) != CStaff::kNormal; --i)
            if (kind(i) == CStaff::kOssiaBelow) remembered = i + 1;
        if (c == 0)
            insertAt = 0;
        else if (i < 0)
            insertAt = remembered >= 0 ? remembered : 0;
        else if (!hasRow(i))
            shown = grid->GetStaff(i);
        else
            insertAt = remembered >= 0 ? remembered : i + 1;
    } else if (type == CStaff::kNormal) {
        // The same search downward, where an ossia above belongs to the staff after it. With c =
        // 0, 1 ossia below, 2 ossia above and 3 normal and shown, the new staff goes in at 2.
        // Without a normal staff further down and without such an ossia, it goes to the end.
        int remembered = -1, i = c + 1;
        for (; i < n && kind(i) != CStaff::kNormal; ++i)
            if (kind(i) == CStaff::kOssiaAbove) remembered = i;
        if (i >= n)
            insertAt = remembered >= 0 ? remembered : n;
        else if (!hasRow(i))
            shown = grid->GetStaff(i);
        else
            insertAt = remembered >= 0 ? remembered : i;
    } else if (type == CStaff::kOssiaAbove && !below) {
        const int i = c - 1;
        // Testing c == 0 first keeps kind from being asked for index -1.
        if (c == 0 || kind(i) != CStaff::kOssiaAbove) {
            insertAt = c;
        } else {
            const LineStaff* other = FindRowOfStaff(grid->GetStaff(i));
            // The ossia next to the staff is used again if it has no row here or its value at x is
            // 0. Otherwise a second one goes between it and the staff.
            if (other && other->OssiaValueAt(x) != 0)
                insertAt = c;
            else
                shown = grid->GetStaff(i);
        }
    } else if (type == CStaff::kOssiaBelow && below) {
        const int i = c + 1;
        // The mirror case: the test for the last staff comes first so that kind is not asked for
        // index n.
        if (c == n - 1 || kind(i) != CStaff::kOssiaBelow) {
            insertAt = c == n - 1 ? n : i;
        } else {
            const LineStaff* other = FindRowOfStaff(grid->GetStaff(i));
            if (other && other->OssiaValueAt(x) != 0)
                insertAt = i;
            else
                shown = grid->GetStaff(i);
        }
    } else {
        // Here the type and the side disagree: an ossia above asked for below the row goes in
        // after the staff, and an ossia below asked for above it goes in before.
        insertAt = type == CStaff::kOssiaAbove ? c + 1 : c;
    }

    CStaff* staff = shown;
    if (!staff) {
        staff = part->InsertStaff(transaction, insertAt, type, own);
    }
    if (!staff) return nullptr;
    if (type == CStaff::kNormal) {
        // The index is looked up only now because an insertion can shift the staves. The measures
        // are made visible in this line's bars, not in the rest of the part.
        const int index = grid->IndexOfStaff(staff);
        for (const LineBarEntry& e : bars_)
            if (CMeasure* m = e.bar ? e.bar->GetMeasure(index) : nullptr) m->SetVisible(transaction, true);
    }
    staff->ApplyToShownMeasures(transaction);
    return staff;
}
