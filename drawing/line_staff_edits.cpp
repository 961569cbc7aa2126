// Edits of a staff row's measures, recorded in the caller's open transaction; the row itself
// changes with the next layout.
#include <cstdint>
#include <vector>

#include "drawing/line_staff.h"
#include "drawing/page_model_internal.h"
#include "drawing/score_line.h"
#include "operations/edit_transaction.h"
#include "score/measure.h"
#include "score/staff.h"
#include "score/system.h"
#include "score/system_manager.h"

using ly::StaffOf;

namespace {

constexpr std::int32_t kDeleteStaffName = 44004;  // "Delete staff"

// The measures of ROW take SPACING with value SLOT replaced by A.
void SetRowSpacing(const LineStaff& row, CEditTransaction& transaction, int slot, std::int32_t a) {
    for (CMeasure* m : row.GetMeasures()) {
        std::int32_t v[3] = {m->GetParamValue(0), m->GetParamValue(1), m->GetParamValue(2)};
        v[slot] = a;
        m->SetSpacing(transaction, v[0], v[1], v[2]);
    }
}

}  // namespace

void LineStaff::SetMeasureSpacingFirst(CEditTransaction& transaction, std::int32_t a) {
    SetRowSpacing(*this, transaction, 0, a);
}
void LineStaff::SetMeasureSpacing(CEditTransaction& transaction, std::int32_t a) {
    SetRowSpacing(*this, transaction, 1, a);
}
void LineStaff::SetMeasureSpacingLast(CEditTransaction& transaction, std::int32_t a) {
    SetRowSpacing(*this, transaction, 2, a);
}

void LineStaff::MoveTextsTo(CEditTransaction& transaction, LineStaff& other) {
    if (other.measures_.size() != measures_.size()) return;
    for (std::size_t i = 0; i < measures_.size(); ++i)
        measures_[i]->MoveTextsTo(transaction, other.measures_[i]);
}

void LineStaff::ApplyUnusedVoice(CEditTransaction& transaction, int voice, bool toEnd) {
    CStaff* staff = StaffOf(*this);
    if (!staff || measures_.empty()) return;
    staff->SetVoiceOnRange(transaction, measures_.front(), toEnd ? nullptr : measures_.back(), voice);
}

void LineStaff::ShiftVerticals(CEditTransaction& transaction, std::int32_t steps, int direction) {
    for (CMeasure* m : measures_) m->ShiftVerticals(transaction, steps, direction);
}

void LineStaff::DeleteStaff(CEditTransaction& transaction) {
    if (!line_) return;
    const auto& rows = line_->GetRows();
    const int self = line_->IndexOfStaffRow(this);
    if (self < 0) return;
    transaction.Begin(kDeleteStaffName);
    // Texts go to the next normal row below, or from the last row to the nearest one above.
    const bool last = self + 1 == int(rows.size());
    for (int i = last ? self - 1 : self + 1; i >= 0 && i < int(rows.size()); i += last ? -1 : 1) {
        if (rows[std::size_t(i)]->IsOssia()) continue;
        MoveTextsTo(transaction, *rows[std::size_t(i)]);
        break;
    }
    auto ossiaKind = [&](int i) { return rows[std::size_t(i)]->GetStaff()->GetOssiaKind(); };
    for (int i = self - 1; i >= 0 && ossiaKind(i) == CStaff::kOssiaAbove; --i)
        for (CMeasure* m : rows[std::size_t(i)]->GetMeasures()) m->Clear(transaction, true);
    for (int i = self + 1; i < int(rows.size()) && ossiaKind(i) == CStaff::kOssiaBelow; ++i)
        for (CMeasure* m : rows[std::size_t(i)]->GetMeasures()) m->Clear(transaction, true);
    // The clef and key in force go on in the staff's next bar, measure by measure, so that the
    // following lines keep them.
    for (CMeasure* m : measures_)
        if (CMeasure* next = m->GetNextInStaff()) m->CarryKeyAndClefTo(transaction, next);
    for (CMeasure* m : measures_) m->Clear(transaction, true);
    if (!measures_.empty())
        if (CSystem* bar = CSystem::OfMeasure(measures_.front()))
            if (CSystem* first = bar->GetGrid() ? bar->GetGrid()->GetFirstSystem() : nullptr)
                for (CMeasure* m : first->GetMeasures())
                    if (m) m->RefreshVerticals(transaction, false, false);
    transaction.End();
}
