/*
 * Changes score-wide data through operation objects that can each produce their own inverse. A
 * public constructor call records the new value and, unless the caller supplies it, reads the old
 * one from the score, so the object has to be built before the change is made. Execute writes the
 * new value and returns false if the target is not of the kind it needs. CreateInverse gives an
 * operation on the same target with old and new exchanged; executing that restores the earlier
 * state.
 */
#include "score/score_table_ops.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "score/part.h"
#include "score/score.h"

namespace {

// The cast yields null both for a null score and for an object without this interface, so callers
// need one check for the two cases.
ly::IScoreTables* TablesOf(ly::IPathObject* score) { return dynamic_cast<ly::IScoreTables*>(score); }

}  // namespace

// ---------------------------------------------------------------- text styles

COpScoreTextStylesChange::COpScoreTextStylesChange(ly::IPathObject* score, const CETextStyleMgr& newTable)
    : m_new(newTable) {
    SetTarget(score);
    // For a target without tables m_old keeps its default value. It is not written back, since
    // Execute on the inverse fails for the same target.
    if (ly::IScoreTables* tables = TablesOf(score)) m_old = tables->GetTextStyles();
}

COpScoreTextStylesChange::COpScoreTextStylesChange(ly::IPathObject* score, const CETextStyleMgr& oldTable,
                                                   const CETextStyleMgr& newTable)
    : m_old(oldTable), m_new(newTable) {
    SetTarget(score);
}

// Uses the constructor that takes both tables and does not read the score, so the inverse is the
// same whether it is made before or after Execute.
std::unique_ptr<COperation> COpScoreTextStylesChange::CreateInverse() {
    return std::unique_ptr<COperation>(new COpScoreTextStylesChange(target_, m_new, m_old));
}

bool COpScoreTextStylesChange::Execute() {
    ly::IScoreTables* tables = TablesOf(target_);
    if (!tables) return false;
    tables->SetTextStyles(m_new);
    return true;
}

// ---------------------------------------------------------------- voice table

COpScoreVoicesChange::COpScoreVoicesChange(ly::IPathObject* score, const VoiceTable& newTable)
    : m_old(std::make_unique<VoiceTable>(VoiceTable::Empty{})),
      m_new(std::make_unique<VoiceTable>(newTable)) {
    SetTarget(score);
    // Assigns into the empty table created above. m_old thus points to a table in any case, and
    // CreateInverse can dereference it unchecked.
    if (ly::IScoreTables* tables = TablesOf(score)) *m_old = tables->GetVoiceTable();
}

COpScoreVoicesChange::COpScoreVoicesChange(ly::IPathObject* score, const VoiceTable& oldTable,
                                           const VoiceTable& newTable)
    : m_old(std::make_unique<VoiceTable>(oldTable)), m_new(std::make_unique<VoiceTable>(newTable)) {
    SetTarget(score);
}

std::unique_ptr<COperation> COpScoreVoicesChange::CreateInverse() {
    // The constructor copies both tables, so the inverse shares no storage with this operation and
    // may outlive it.
    return std::unique_ptr<COperation>(new COpScoreVoicesChange(target_, *m_new, *m_old));
}

bool COpScoreVoicesChange::Execute() {
    ly::IScoreTables* tables = TablesOf(target_);
    if (!tables) return false;
    tables->SetVoiceTable(*m_new);
    return true;
}

// ---------------------------------------------------------------- flag parameter

COpScoreParam::COpScoreParam(ly::IPathObject* score, int index, bool value) : index_(index), new_(value) {
    SetTarget(score);
    if (const auto* s = dynamic_cast<const CScore*>(score)) old_ = s->GetParamFlag(index);
}

// Filled in field by field, because the public constructor would read the flag's present value
// from the score as the old one. For a change from false to true, the inverse holds old true and
// new false.
std::unique_ptr<COperation> COpScoreParam::CreateInverse() {
    std::unique_ptr<COpScoreParam> inverse(new COpScoreParam());
    inverse->SetTarget(target_);
    inverse->index_ = index_;
    inverse->old_ = new_;
    inverse->new_ = old_;
    return inverse;
}

bool COpScoreParam::Execute() {
    auto* score = dynamic_cast<CScore*>(target_);
    if (!score) return false;
    score->SetParamFlag(index_, new_);
    return true;
}

// ---------------------------------------------------------------- default tempo

COpScoreDefaultTempo::COpScoreDefaultTempo(ly::IPathObject* score, std::int32_t beatUnit, std::int32_t dots,
                                           std::int32_t bpm)
    : new_{beatUnit, dots, bpm} {
    SetTarget(score);
    // The three slots are beat unit, dots and bpm, in the same order as in new_ and in the call in
    // Execute.
    if (const auto* s = dynamic_cast<const CScore*>(score)) s->GetDefaultTempo(old_[0], old_[1], old_[2]);
}

std::unique_ptr<COperation> COpScoreDefaultTempo::CreateInverse() {
    std::unique_ptr<COpScoreDefaultTempo> inverse(new COpScoreDefaultTempo());
    inverse->SetTarget(target_);
    // Built-in arrays cannot be assigned, hence the element-wise copies. A change of bpm from 100
    // to 120 becomes one from 120 to 100.
    std::copy(std::begin(new_), std::end(new_), inverse->old_);
    std::copy(std::begin(old_), std::end(old_), inverse->new_);
    return inverse;
}

bool COpScoreDefaultTempo::Execute() {
    auto* score = dynamic_cast<CScore*>(target_);
    if (!score) return false;
    score->StoreDefaultTempo(new_[0], new_[1], new_[2]);
    return true;
}

// ---------------------------------------------------------------- automatic drum track

COpScoreDrumTrack::COpScoreDrumTrack(ly::IPathObject* score, const CDrumTrackList& drums, const CPart* part)
    : new_(drums), newPartId_(part ? part->GetObjectId() : kNoPart) {
    // The part is kept as an id rather than a pointer, so the operation does not depend on the
    // part object's lifetime. kNoPart stands for no part.
    SetTarget(score);
    if (auto* s = dynamic_cast<CScore*>(score)) {
        old_ = s->GetDrumTrack();
        oldPartId_ = s->GetCurrentPart() ? s->GetCurrentPart()->GetObjectId() : kNoPart;
    }
}

// The drum list and the part id belong together and are exchanged as a pair, so the inverse brings
// back the earlier part along with its list.
std::unique_ptr<COperation> COpScoreDrumTrack::CreateInverse() {
    std::unique_ptr<COpScoreDrumTrack> inverse(new COpScoreDrumTrack());
    inverse->SetTarget(target_);
    inverse->old_ = new_;
    inverse->new_ = old_;
    inverse->oldPartId_ = newPartId_;
    inverse->newPartId_ = oldPartId_;
    return inverse;
}

bool COpScoreDrumTrack::Execute() {
    auto* score = dynamic_cast<CScore*>(target_);
    if (!score) return false;
    // The id is turned back into a part at the moment of execution; kNoPart is passed on as null
    // without a lookup.
    score->SetDrumTrack(&new_, newPartId_ == kNoPart ? nullptr : score->FindPartById(newPartId_));
    return true;
}

// ---------------------------------------------------------------- drum set

COpScoreDrumSet::COpScoreDrumSet(ly::IPathObject* score, const ScoreDrumSet& drums)
    : CScoreWideOperation(score), new_(drums) {
    // The target has gone to the base constructor, so just the old set remains to be read here.
    if (auto* s = dynamic_cast<CScore*>(score)) old_ = s->GetDrumSet();
}

std::unique_ptr<COperation> COpScoreDrumSet::CreateInverse() {
    std::unique_ptr<COpScoreDrumSet> inverse(new COpScoreDrumSet());
    inverse->SetTarget(target_);
    inverse->old_ = new_;
    inverse->new_ = old_;
    return inverse;
}

bool COpScoreDrumSet::Execute() {
    auto* score = dynamic_cast<CScore*>(target_);
    if (!score) return false;
    // GetDrumSet gives access to the score's own set, and the assignment replaces it as a whole.
    score->GetDrumSet() = new_;
    return true;
}

// ---------------------------------------------------------------- title and composer

COpScoreTitleComposer::COpScoreTitleComposer(ly::IPathObject* score, std::string title, std::string composer)
    : CScoreWideOperation(score), newTitle_(std::move(title)), newComposer_(std::move(composer)) {
    if (auto* s = dynamic_cast<CScore*>(score)) {
        // Both texts are recorded even if the caller changes one of them, because Execute writes
        // both.
        oldTitle_ = s->GetTitle();
        oldComposer_ = s->GetComposer();
    }
}

std::unique_ptr<COperation> COpScoreTitleComposer::CreateInverse() {
    std::unique_ptr<COpScoreTitleComposer> inverse(new COpScoreTitleComposer());
    inverse->SetTarget(target_);
    inverse->newTitle_ = oldTitle_;
    inverse->oldTitle_ = newTitle_;
    inverse->newComposer_ = oldComposer_;
    inverse->oldComposer_ = newComposer_;
    return inverse;
}

// To change the title alone, the operation must be built with the present composer, and the other
// way round; an empty string would overwrite the text.
bool COpScoreTitleComposer::Execute() {
    auto* score = dynamic_cast<CScore*>(target_);
    if (!score) return false;
    score->SetTitle(newTitle_);
    score->SetComposer(newComposer_);
    return true;
}
