/*
 * Each operation notes the trill's path and old value when it is constructed, finds the trill
 * again in Execute, and fails if none is found. Its inverse is the same class with the two values
 * swapped.
 */
#include "symbols/trill_ops.h"

#include "symbols/trill.h"

COpTrillChangeAccdt::COpTrillChangeAccdt(CTrillChunkData* trill, int accidental)
    : new_(std::uint8_t(accidental)) {
    SetDataPath(trill);
    // The old code has to be read before Execute overwrites it. Both codes are cut to their low
    // eight bits, so 256 would be kept as 0.
    if (trill) old_ = std::uint8_t(trill->GetAccidental());
}

std::unique_ptr<COperation> COpTrillChangeAccdt::CreateInverse() {
    std::unique_ptr<COpTrillChangeAccdt> inverse(new COpTrillChangeAccdt());
    inverse->CopyPathFrom(*this);
    inverse->new_ = old_;
    inverse->old_ = new_;
    return inverse;
}

bool COpTrillChangeAccdt::Execute() {
    auto* trill = dynamic_cast<CTrillChunkData*>(FindData());
    if (!trill) return false;
    trill->SetAccidental(new_);
    return true;
}

COpTrillChangeValue::COpTrillChangeValue(CTrillChunkData* trill, std::int32_t value) : new_(value) {
    SetDataPath(trill);
    // The value as stored, so that undo gives back bits above the permutation level too.
    if (trill) old_ = trill->GetValue();
}

std::unique_ptr<COperation> COpTrillChangeValue::CreateInverse() {
    std::unique_ptr<COpTrillChangeValue> inverse(new COpTrillChangeValue());
    inverse->CopyPathFrom(*this);
    inverse->new_ = old_;
    inverse->old_ = new_;
    return inverse;
}

bool COpTrillChangeValue::Execute() {
    auto* trill = dynamic_cast<CTrillChunkData*>(FindData());
    if (!trill) return false;
    trill->SetTrillValue(new_);
    return true;
}
