// The trill and slur passes: every trill of a staff, grid, part or score takes a new permutation
// level, every slur a new extension. The symbols are reached through their seams.
#include <vector>

#include "operations/edit_transaction.h"
#include "records/typetags.h"
#include "score/part.h"
#include "score/passes.h"
#include "score/score.h"
#include "score/staff.h"
#include "score/symbol_seams.h"
#include "score/system_manager.h"

namespace {

// These ids are handed to Begin as the names of the two score-wide changes.
constexpr std::int32_t kTrillPropertiesName = 44107;  // "Trill properties"
constexpr std::int32_t kSlurPropertiesName = 44105;   // "Slur properties"

}  // namespace

void CStaff::SetTrillProperties(CEditTransaction& transaction, std::int32_t value) {
    // The loop runs over a copy of the list, so it stays valid even if a change alters
    // longChunks_.
    for (CScoreObject* object : std::vector<CScoreObject*>(longChunks_)) {
        // The list holds other kinds of symbols and may hold nulls; both are passed over before
        // the cast.
        if (!object || object->GetTypeTag() != tags::kTrillData) continue;
        if (auto* trill = dynamic_cast<ly::ITrillSymbol*>(object))
            trill->ChangeTrillValue(transaction, value);
    }
}

void CSystemManager::SetTrillProperties(CEditTransaction& transaction, std::int32_t value) {
    // The callback gives false for each staff, whether or not it held a trill.
    ly::RunOnAll(staves_, [&](CStaff& staff) {
        staff.SetTrillProperties(transaction, value);
        return false;
    });
}

void CPart::SetTrillProperties(CEditTransaction& transaction, std::int32_t value) {
    if (grid_) grid_->SetTrillProperties(transaction, value);
}

// The value goes from score to part, grid, staff and symbol. Only this level calls Begin and End,
// so one pair encloses the changes of all parts; a caller that starts lower down must do the
// bracketing itself.
void CScore::SetTrillProperties(CEditTransaction& transaction, std::int32_t value) {
    transaction.Begin(kTrillPropertiesName);
    for (CPart* part : parts_)
        if (part) part->SetTrillProperties(transaction, value);
    transaction.End();
}

void CStaff::SetSlurProperties(CEditTransaction& transaction, std::uint8_t value, bool on) {
    // Copied for the same reason as in the trill pass.
    for (CScoreObject* object : std::vector<CScoreObject*>(longChunks_)) {
        if (!object || object->GetTypeTag() != tags::kSlurData) continue;
        if (auto* slur = dynamic_cast<ly::ISlurSymbol*>(object))
            slur->ChangeExtendDuration(transaction, value, on);
    }
}

void CSystemManager::SetSlurProperties(CEditTransaction& transaction, std::uint8_t value, bool on) {
    ly::RunOnAll(staves_, [&](CStaff& staff) {
        staff.SetSlurProperties(transaction, value, on);
        return false;
    });
}

// A part without a grid has no staves to change.
void CPart::SetSlurProperties(CEditTransaction& transaction, std::uint8_t value, bool on) {
    if (grid_) grid_->SetSlurProperties(transaction, value, on);
}

// VALUE and ON travel down unchanged to each slur, inside one Begin and End pair for the whole
// score.
void CScore::SetSlurProperties(CEditTransaction& transaction, std::uint8_t value, bool on) {
    transaction.Begin(kSlurPropertiesName);
    for (CPart* part : parts_)
        if (part) part->SetSlurProperties(transaction, value, on);
    transaction.End();
}
