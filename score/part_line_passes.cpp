// The part's passes over the lines its pages hold, through the page model's seam.
#include "operations/edit_transaction.h"
#include "score/part.h"
#include "score/staff.h"
#include "score/system.h"

namespace {

constexpr std::int32_t kDeleteStaffName = 44004;  // "Delete staff"

}  // namespace

void CPart::UnifyLineBarParams(CEditTransaction& transaction) {
    if (!pages_) return;
    ly::EditScope scope(transaction, 0);
    pages_->UnifyLineBarParams(transaction);
}

void CPart::DeleteStaffRowsFrom(CEditTransaction& transaction, const CStaff* staff, int barIndex) {
    if (!pages_ || !staff) return;
    ly::EditScope scope(transaction, kDeleteStaffName);
    pages_->DeleteStaffRowsFrom(transaction, staff, barIndex);
}

ScoreLine* CPart::FindLineOfObject(const CSystem* bar) const {
    return pages_ && bar ? pages_->FindLineOfObject(bar) : nullptr;
}
