/*
 * Both operations note the tuplet's path and its old values when constructed, and look the tuplet
 * up again in Execute, which fails if none is found. Undo runs an inverse of the same class with
 * old and new exchanged.
 */
#include "symbols/tuplet_ops.h"

#include <utility>

#include "symbols/tuplet.h"

COpTupletParam::COpTupletParam(CTupletChunkData* tuplet, int selector, std::int32_t value)
    : selector_(selector), new_(value) {
    SetDataPath(tuplet);
    // The old height must be read with the same selector that Execute writes, or undo would
    // restore the wrong end.
    if (tuplet) old_ = tuplet->GetParam(selector);
}

std::unique_ptr<COperation> COpTupletParam::CreateInverse() {
    std::unique_ptr<COpTupletParam> inverse(new COpTupletParam());
    inverse->CopyPathFrom(*this);
    inverse->selector_ = selector_;
    inverse->old_ = new_;
    inverse->new_ = old_;
    return inverse;
}

bool COpTupletParam::Execute() {
    auto* tuplet = dynamic_cast<CTupletChunkData*>(FindData());
    if (!tuplet) return false;
    tuplet->SetParam(selector_, new_);
    return true;
}

COpTupletSetData::COpTupletSetData(CTupletChunkData* tuplet, std::int32_t number, std::int32_t ratio,
                                   std::string text)
    : newNumber_(number), newRatio_(ratio), newText_(std::move(text)) {
    SetDataPath(tuplet);
    if (tuplet) {
        // Counts and text are saved together because SetData replaces all three at once.
        oldNumber_ = tuplet->GetNumber();
        oldRatio_ = tuplet->GetRatio();
        oldText_ = tuplet->GetText();
    }
}

std::unique_ptr<COperation> COpTupletSetData::CreateInverse() {
    std::unique_ptr<COpTupletSetData> inverse(new COpTupletSetData());
    inverse->CopyPathFrom(*this);
    inverse->newNumber_ = oldNumber_;
    inverse->oldNumber_ = newNumber_;
    inverse->newRatio_ = oldRatio_;
    inverse->oldRatio_ = newRatio_;
    inverse->newText_ = oldText_;
    inverse->oldText_ = newText_;
    return inverse;
}

bool COpTupletSetData::Execute() {
    auto* tuplet = dynamic_cast<CTupletChunkData*>(FindData());
    if (!tuplet) return false;
    // SetData also recomputes measure times when a count differs, so undoing 3:2 to 5:4 brings
    // back the times too.
    tuplet->SetData(newNumber_, newRatio_, newText_);
    return true;
}
