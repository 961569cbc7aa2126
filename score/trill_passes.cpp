// The trill pass: every trill of a staff, grid, part or score takes a new permutation level. The
// trills are reached through their seam.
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

constexpr std::int32_t kTrillPropertiesName = 44107;  // "Trill properties"

}  // namespace

void CStaff::SetTrillProperties(CEditTransaction& transaction, std::int32_t value) {
    for (CScoreObject* object : std::vector<CScoreObject*>(longChunks_)) {
        if (!object || object->GetTypeTag() != tags::kTrillData) continue;
        if (auto* trill = dynamic_cast<ly::ITrillSymbol*>(object))
            trill->ChangeTrillValue(transaction, value);
    }
}

void CSystemManager::SetTrillProperties(CEditTransaction& transaction, std::int32_t value) {
    ly::RunOnAll(staves_, [&](CStaff& staff) {
        staff.SetTrillProperties(transaction, value);
        return false;
    });
}

void CPart::SetTrillProperties(CEditTransaction& transaction, std::int32_t value) {
    if (grid_) grid_->SetTrillProperties(transaction, value);
}

void CScore::SetTrillProperties(CEditTransaction& transaction, std::int32_t value) {
    transaction.Begin(kTrillPropertiesName);
    for (CPart* part : parts_)
        if (part) part->SetTrillProperties(transaction, value);
    transaction.End();
}
