// Click modes of the editor: selection by band, spanning symbols completed at the release,
// taking the tool from a symbol, voice changes, paste at a click, hidden symbols.
#include "drawing/hit_rects.h"
#include "editing/score_editor.h"
#include "editing/score_selection.h"
#include "operations/edit_transaction.h"
#include "platform/services.h"
#include "records/typetags.h"
#include "score/barline.h"
#include "score/chunk.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/score.h"
#include "score/score_clipboard.h"
#include "score/system.h"
#include "score/system_manager.h"

void CScoreEditor::ClearSelection() {
    if (!m_pSelection || m_pSelection->IsEmpty()) return;
    if (m_pPart) m_pPart->UpdateAllBars();
    m_pSelection->ClearObjects();
}

void CScoreEditor::ToggleSymbolHidden(HitRect* hit) { (void)hit; }

// The click modes and band fillers below come with the selection commands; until then a click
// in their modes does nothing.

void CScoreEditor::PickToolFromSymbol(const ScaledSize& point) { (void)point; }

void CScoreEditor::ChangeSymbolVoice(const ScaledSize& point) { (void)point; }

// ---- pasting the score clipboard at a click

namespace {
CScoreClipboard* Clipboard() { return ly::GetService<ly::ScoreClipboardService>(); }
}  // namespace

void CScoreEditor::PasteAtSymbol(HitRect* hit, bool replace) {
    CScoreClipboard* clipboard = Clipboard();
    if (IsFullPageView() || !clipboard || !m_pTransaction || !hit || !hit->chunk) return;
    CChunk* chunk = hit->chunk;
    if (auto* barline = dynamic_cast<CBarlineChunk*>(chunk)) {
        // Bars go in before the bar that follows the barline, or after the last one.
        CSystem* after = barline->GetBarAfter();
        CSystem* before = barline->GetBarBefore();
        CSystem* bar = after ? after : before;
        CSystemManager* grid = bar ? bar->GetGrid() : nullptr;
        if (!grid) return;
        const int index = after ? grid->IndexOfSystem(after) : grid->IndexOfSystem(before) + 1;
        clipboard->PasteBars(*grid, index, *m_pTransaction, replace);
    } else if (auto* slice = dynamic_cast<CMeasureChunk*>(chunk);
               slice && chunk->GetTypeTag() == tags::kVertical && slice->GetMeasure()) {
        ly::EditScope scope(*m_pTransaction, CScoreClipboard::kPasteName);
        clipboard->PasteAtPosition(*slice->GetMeasure(), slice->GetPosition(), *m_pTransaction, replace);
    } else {
        return;
    }
    RepaginateAfterEdit();
}

void CScoreEditor::PasteAtPoint(const ScaledSize& point, bool replace) {
    CScoreClipboard* clipboard = Clipboard();
    if (IsFullPageView() || !clipboard || !m_pTransaction) return;
    std::int32_t position = 0;
    CMeasure* measure = MeasureAndPositionAt(point.pageX, false, position);
    if (!measure) return;
    {
        ly::EditScope scope(*m_pTransaction, CScoreClipboard::kPasteName);
        clipboard->PasteAtPosition(*measure, position, *m_pTransaction, replace);
    }
    RepaginateAfterEdit();
}

void CScoreEditor::RepaginateAfterEdit() {
    UpdateAfterEdit();
    DropPagePointers();
    if (m_pScore) m_pScore->Paginate(nullptr);
    CheckLayoutStamp();
    UpdateAllViews();
}

bool CScoreEditor::ApplyVelocityLine(std::int32_t x1, std::int32_t position1, std::int32_t x2,
                                     std::int32_t position2) {
    (void)x1;
    (void)position1;
    (void)x2;
    (void)position2;
    return false;
}

bool CScoreEditor::DeleteTempoMarksBetween(std::int32_t x1, std::int32_t x2) {
    (void)x1;
    (void)x2;
    return false;
}
