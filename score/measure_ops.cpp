/*
 * Each operation changes one value of a measure and can be undone. The constructor records the
 * measure's path and its present value, Execute looks the measure up again and writes the new
 * value, and CreateInverse builds an operation on the same path with old and new swapped. Since
 * the old value is read at construction and not in Execute, a change made between the two would be
 * lost on undo.
 */
#include "score/measure_ops.h"

#include "score/measure.h"

COpMeasureParam::COpMeasureParam(CMeasure* measure, int index, std::int32_t value)
    : CScoreAtomOperation(0), newValue_(value), index_(index) {
    SetFromMeasure(measure);
    // A null measure leaves 0 as the value an undo would write.
    oldValue_ = measure ? measure->GetParamValue(index) : 0;
}

std::unique_ptr<COperation> COpMeasureParam::CreateInverse() {
    // The default constructor is private, so std::make_unique could not call it.
    std::unique_ptr<COpMeasureParam> inverse(new COpMeasureParam());
    inverse->CopyPathFrom(*this);
    inverse->newValue_ = oldValue_;
    inverse->oldValue_ = newValue_;
    inverse->index_ = index_;
    return inverse;
}

bool COpMeasureParam::Execute() {
    if (!EnsureResolved()) return false;
    // The cast gives null when the resolved object is no CMeasure; the operation then fails with
    // nothing changed.
    auto* measure = dynamic_cast<CMeasure*>(Object(ly::kScoreLevelMeasure));
    if (!measure) return false;
    measure->SetParamValue(index_, newValue_);
    return true;
}

// ---------------------------------------------------------------- shown

COpHideMeasure::COpHideMeasure(CMeasure* measure, bool hide) : CScoreAtomOperation(0), hide_(hide) {
    SetFromMeasure(measure);
    oldShown_ = measure ? measure->IsShown() : true;
}

std::unique_ptr<COperation> COpHideMeasure::CreateInverse() {
    std::unique_ptr<COpHideMeasure> inverse(new COpHideMeasure());
    inverse->CopyPathFrom(*this);
    // The two fields have opposite senses, so the swap negates both. Hiding a shown measure (hide_
    // true, oldShown_ true) gives an inverse with hide_ false and oldShown_ false, which shows it
    // again.
    inverse->hide_ = !oldShown_;
    inverse->oldShown_ = !hide_;
    return inverse;
}

bool COpHideMeasure::Execute() {
    if (!EnsureResolved()) return false;
    auto* measure = dynamic_cast<CMeasure*>(Object(ly::kScoreLevelMeasure));
    if (!measure) return false;
    measure->SetShown(!hide_);
    return true;
}

// ---------------------------------------------------------------- repeat last

COpMeasureMakeRepeatLast::COpMeasureMakeRepeatLast(CMeasure* measure, bool on)
    : CScoreAtomOperation(0), on_(on) {
    SetFromMeasure(measure);
    // Null counts as off.
    old_ = measure && measure->IsRepeatLast();
}

std::unique_ptr<COperation> COpMeasureMakeRepeatLast::CreateInverse() {
    std::unique_ptr<COpMeasureMakeRepeatLast> inverse(new COpMeasureMakeRepeatLast());
    inverse->CopyPathFrom(*this);
    inverse->on_ = old_;
    inverse->old_ = on_;
    return inverse;
}

bool COpMeasureMakeRepeatLast::Execute() {
    if (!EnsureResolved()) return false;
    auto* measure = dynamic_cast<CMeasure*>(Object(ly::kScoreLevelMeasure));
    if (!measure) return false;
    measure->SetRepeatLast(on_);
    return true;
}

// ---------------------------------------------------------------- image region

COpMeasureRecogRect::COpMeasureRecogRect(CMeasure* measure, const ImageRegion& region)
    : CScoreAtomOperation(0), new_(region) {
    SetFromMeasure(measure);
    // Without a measure, old_ stays a default ImageRegion.
    if (measure) old_ = measure->GetImageRegion();
}

std::unique_ptr<COperation> COpMeasureRecogRect::CreateInverse() {
    std::unique_ptr<COpMeasureRecogRect> inverse(new COpMeasureRecogRect());
    inverse->CopyPathFrom(*this);
    inverse->new_ = old_;
    inverse->old_ = new_;
    return inverse;
}

bool COpMeasureRecogRect::Execute() {
    if (!EnsureResolved()) return false;
    auto* measure = dynamic_cast<CMeasure*>(Object(ly::kScoreLevelMeasure));
    if (!measure) return false;
    measure->SetImageRegion(new_);
    return true;
}
