#include "score/score_table_ops.h"

#include <algorithm>
#include <iterator>

#include "score/part.h"
#include "score/score.h"

namespace {

ly::IScoreTables* TablesOf(ly::IPathObject* score) { return dynamic_cast<ly::IScoreTables*>(score); }

}  // namespace

// ---------------------------------------------------------------- text styles

COpScoreTextStylesChange::COpScoreTextStylesChange(ly::IPathObject* score, const CETextStyleMgr& newTable)
    : m_new(newTable) {
    m_score = score;
    if (ly::IScoreTables* tables = TablesOf(score)) m_old = tables->GetTextStyles();
}

COpScoreTextStylesChange::COpScoreTextStylesChange(ly::IPathObject* score, const CETextStyleMgr& oldTable,
                                                   const CETextStyleMgr& newTable)
    : m_old(oldTable), m_new(newTable) {
    m_score = score;
}

std::unique_ptr<COperation> COpScoreTextStylesChange::CreateInverse() {
    return std::unique_ptr<COperation>(new COpScoreTextStylesChange(m_score, m_new, m_old));
}

bool COpScoreTextStylesChange::Execute() {
    if (!EnsureResolved()) return false;
    ly::IScoreTables* tables = TablesOf(m_score);
    if (!tables) return false;
    tables->SetTextStyles(m_new);
    return true;
}

// ---------------------------------------------------------------- voice table

COpScoreVoicesChange::COpScoreVoicesChange(ly::IPathObject* score, const VoiceTable& newTable)
    : m_old(std::make_unique<VoiceTable>(VoiceTable::Empty{})),
      m_new(std::make_unique<VoiceTable>(newTable)) {
    m_score = score;
    if (ly::IScoreTables* tables = TablesOf(score)) *m_old = tables->GetVoiceTable();
}

COpScoreVoicesChange::COpScoreVoicesChange(ly::IPathObject* score, const VoiceTable& oldTable,
                                           const VoiceTable& newTable)
    : m_old(std::make_unique<VoiceTable>(oldTable)), m_new(std::make_unique<VoiceTable>(newTable)) {
    m_score = score;
}

std::unique_ptr<COperation> COpScoreVoicesChange::CreateInverse() {
    return std::unique_ptr<COperation>(new COpScoreVoicesChange(m_score, *m_new, *m_old));
}

bool COpScoreVoicesChange::Execute() {
    if (!EnsureResolved()) return false;
    ly::IScoreTables* tables = TablesOf(m_score);
    if (!tables) return false;
    tables->SetVoiceTable(*m_new);
    return true;
}

// ---------------------------------------------------------------- flag parameter

COpScoreParam::COpScoreParam(ly::IPathObject* score, int index, bool value) : index_(index), new_(value) {
    m_score = score;
    if (const auto* s = dynamic_cast<const CScore*>(score)) old_ = s->GetParamFlag(index);
}

std::unique_ptr<COperation> COpScoreParam::CreateInverse() {
    std::unique_ptr<COpScoreParam> inverse(new COpScoreParam());
    inverse->m_score = m_score;
    inverse->index_ = index_;
    inverse->old_ = new_;
    inverse->new_ = old_;
    return inverse;
}

bool COpScoreParam::Execute() {
    if (!EnsureResolved()) return false;
    auto* score = dynamic_cast<CScore*>(m_score);
    if (!score) return false;
    score->SetParamFlag(index_, new_);
    return true;
}

// ---------------------------------------------------------------- default tempo

COpScoreDefaultTempo::COpScoreDefaultTempo(ly::IPathObject* score, std::int32_t beatUnit, std::int32_t dots,
                                           std::int32_t bpm)
    : new_{beatUnit, dots, bpm} {
    m_score = score;
    if (const auto* s = dynamic_cast<const CScore*>(score)) s->GetDefaultTempo(old_[0], old_[1], old_[2]);
}

std::unique_ptr<COperation> COpScoreDefaultTempo::CreateInverse() {
    std::unique_ptr<COpScoreDefaultTempo> inverse(new COpScoreDefaultTempo());
    inverse->m_score = m_score;
    std::copy(std::begin(new_), std::end(new_), inverse->old_);
    std::copy(std::begin(old_), std::end(old_), inverse->new_);
    return inverse;
}

bool COpScoreDefaultTempo::Execute() {
    if (!EnsureResolved()) return false;
    auto* score = dynamic_cast<CScore*>(m_score);
    if (!score) return false;
    score->StoreDefaultTempo(new_[0], new_[1], new_[2]);
    return true;
}

// ---------------------------------------------------------------- automatic drum track

COpScoreDrumTrack::COpScoreDrumTrack(ly::IPathObject* score, const CDrumTrackList& drums, const CPart* part)
    : new_(drums), newPartId_(part ? part->GetObjectId() : kNoPart) {
    m_score = score;
    if (auto* s = dynamic_cast<CScore*>(score)) {
        old_ = s->GetDrumTrack();
        oldPartId_ = s->GetCurrentPart() ? s->GetCurrentPart()->GetObjectId() : kNoPart;
    }
}

std::unique_ptr<COperation> COpScoreDrumTrack::CreateInverse() {
    std::unique_ptr<COpScoreDrumTrack> inverse(new COpScoreDrumTrack());
    inverse->m_score = m_score;
    inverse->old_ = new_;
    inverse->new_ = old_;
    inverse->oldPartId_ = newPartId_;
    inverse->newPartId_ = oldPartId_;
    return inverse;
}

bool COpScoreDrumTrack::Execute() {
    if (!EnsureResolved()) return false;
    auto* score = dynamic_cast<CScore*>(m_score);
    if (!score) return false;
    score->SetCurrentPart(&new_, newPartId_ == kNoPart ? nullptr : score->FindPartById(newPartId_));
    return true;
}
