// The passes that give every hairpin, crescendo text line or tempo line of a kind new begin and
// end values: the staff's, the grid's, the part's and the score's.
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

// Every long symbol of STAFF tagged TAG whose kind is KIND records the values BEGIN and END.
void SetLineRanges(const CStaff& staff, TypeTag tag, CEditTransaction& transaction, std::int32_t begin,
                   std::int32_t end, int kind) {
    // The loop runs over a copy of the staff's list, so it stays valid even if recording a change
    // alters that list. Null entries and symbols with another tag are passed over.
    for (CScoreObject* object : std::vector<CScoreObject*>(staff.GetLongChunks())) {
        if (!object || object->GetTypeTag() != tag) continue;
        // The tag alone does not give access to the line data; the cast yields null for an object
        // that lacks the interface, and such an object is left as it is.
        auto* line = dynamic_cast<ly::ILongChunkData*>(object);
        // The kind must match exactly, so a call for one kind leaves the others of the same tag
        // unchanged.
        if (line && line->GetLineKind() == kind) line->ChangeLineRange(transaction, begin, end);
    }
}

}  // namespace

// ---------------------------------------------------------------- staff

void CStaff::SetDynamicsProperties(CEditTransaction& transaction, std::int32_t begin, std::int32_t end,
                                   int kind) {
    // The three staff methods differ only in the tag they look for: hairpins here, crescendo texts
    // and accelerando lines in the next two.
    SetLineRanges(*this, tags::kHairpinData, transaction, begin, end, kind);
}

void CStaff::SetDynamicsPropertiesAlt(CEditTransaction& transaction, std::int32_t begin, std::int32_t end,
                                      int kind) {
    SetLineRanges(*this, tags::kCrescendoData, transaction, begin, end, kind);
}

void CStaff::SetAccelerandoProperties(CEditTransaction& transaction, std::int32_t begin, std::int32_t end,
                                      int kind) {
    SetLineRanges(*this, tags::kAccelerandoData, transaction, begin, end, kind);
}

// ---------------------------------------------------------------- grid

void CSystemManager::SetDynamicsProperties(CEditTransaction& transaction, std::int32_t begin,
                                           std::int32_t end, int kind) {
    // The grid hands the same values on to its staves; it opens no step of its own, so the changes
    // join whatever the caller has open.
    ly::RunOnAll(staves_, [&](CStaff& staff) {
        staff.SetDynamicsProperties(transaction, begin, end, kind);
        return false;
    });
}

void CSystemManager::SetDynamicsPropertiesAlt(CEditTransaction& transaction, std::int32_t begin,
                                              std::int32_t end, int kind) {
    ly::RunOnAll(staves_, [&](CStaff& staff) {
        staff.SetDynamicsPropertiesAlt(transaction, begin, end, kind);
        return false;
    });
}

void CSystemManager::SetAccelerandoProperties(CEditTransaction& transaction, std::int32_t begin,
                                              std::int32_t end, int kind) {
    ly::RunOnAll(staves_, [&](CStaff& staff) {
        staff.SetAccelerandoProperties(transaction, begin, end, kind);
        return false;
    });
}

// ---------------------------------------------------------------- part

void CPart::SetDynamicsProperties(CEditTransaction& transaction, std::int32_t begin, std::int32_t end,
                                  int kind) {
    // A part without a grid has no staves to change, so the call leaves the transaction as it is.
    if (grid_) grid_->SetDynamicsProperties(transaction, begin, end, kind);
}

void CPart::SetDynamicsPropertiesAlt(CEditTransaction& transaction, std::int32_t begin, std::int32_t end,
                                     int kind) {
    if (grid_) grid_->SetDynamicsPropertiesAlt(transaction, begin, end, kind);
}

void CPart::SetAccelerandoProperties(CEditTransaction& transaction, std::int32_t begin, std::int32_t end,
                                     int kind) {
    if (grid_) grid_->SetAccelerandoProperties(transaction, begin, end, kind);
}

// ---------------------------------------------------------------- score

namespace {

// Puts the changes of the whole score into one named step: Begin comes before the first part and
// End after the last, with the levels below only adding to it. Parts that come back null are
// passed over, and with no parts the step is opened and closed empty.
template <class Pass>
void ForEachPartInNamedStep(CEditTransaction& transaction, std::int32_t name, const CScore& score,
                            Pass pass) {
    transaction.Begin(name);
    for (int i = 0; i < score.GetPartCount(); ++i)
        if (CPart* part = score.GetPart(i)) pass(*part);
    transaction.End();
}

}  // namespace

void CScore::SetDynamicsProperties(CEditTransaction& transaction, std::int32_t begin, std::int32_t end,
                                   int kind) {
    // Hairpins and crescendo texts share this step name, while the pass decides which of the two
    // is changed.
    ForEachPartInNamedStep(transaction, kDynamicsPropertiesName, *this,
                           [&](CPart& part) { part.SetDynamicsProperties(transaction, begin, end, kind); });
}

void CScore::SetDynamicsPropertiesAlt(CEditTransaction& transaction, std::int32_t begin, std::int32_t end,
                                      int kind) {
    ForEachPartInNamedStep(transaction, kDynamicsPropertiesName, *this, [&](CPart& part) {
        part.SetDynamicsPropertiesAlt(transaction, begin, end, kind);
    });
}

void CScore::SetAccelerandoProperties(CEditTransaction& transaction, std::int32_t begin, std::int32_t end,
                                      int kind) {
    // The lambda takes the transaction and the values by reference, which holds because the pass
    // is finished before this method returns.
    ForEachPartInNamedStep(transaction, kAccelerandoPropertiesName, *this, [&](CPart& part) {
        part.SetAccelerandoProperties(transaction, begin, end, kind);
    });
}
