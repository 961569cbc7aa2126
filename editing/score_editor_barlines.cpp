// Barlines, alternative endings and jumps placed with the editor's tools.
#include <cstdint>
#include <memory>

#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "editing/palette_set.h"
#include "editing/score_editor.h"
#include "operations/edit_transaction.h"
#include "score/barline.h"
#include "score/grid_ops.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/system.h"
#include "score/system_manager.h"

namespace {

// Undo-step names.
constexpr std::int32_t kInsertBarlineName = 44012;
constexpr std::int32_t kChangeBarlineName = 44117;
constexpr std::int32_t kInsertEndingName = 44122;
constexpr std::int32_t kRemoveEndingName = 44123;

bool IsLeftRepeat(int kind) {
    return kind == CBarlineChunk::kRepeatStart || kind == CBarlineChunk::kRepeatStartDouble ||
           kind == CBarlineChunk::kRepeatStartFinal;
}

}  // namespace

void CScoreEditor::InsertBarline(std::int32_t pageX, int kind) {
    if (!m_pTransaction) return;
    CheckLayoutStamp();
    if (!m_pRow) return;
    {
        ly::EditScope scope(*m_pTransaction, kInsertBarlineName);
        CMeasure* measure = nullptr;
        std::int32_t offset = 0;
        CSystem* bar = nullptr;
        if (m_pRow->MeasureAtX(pageX, measure, offset, false)) bar = CSystem::OfMeasure(measure);
        if (bar) {
            // The line's bars keep the widths they are drawn with, so that undo restores the line.
            if (m_pLine) m_pLine->ResizeBars(*m_pTransaction);
            const std::int32_t actual = bar->GetActualWidth();
            const std::int32_t width =
                actual > 0 ? std::int32_t(std::int64_t(offset) * bar->GetNominalWidth() / actual) : offset;
            if (CSystem* next = bar->Split(width, *m_pTransaction)) {
                // The barline between the two halves is the new one.
                if (CBarlineChunk* barline = bar->GetEndBarline())
                    barline->ChangeParam(*m_pTransaction, CBarlineChunk::kParamKind, kind);
                UpdateAfterEdit();
                // Both halves are spaced again (auto-beaming waits for the beams).
                if (g_paletteSet.GetModeFlags() & MODE_AUTO_SPACING) {
                    bar->Respace(*m_pTransaction);
                    next->Respace(*m_pTransaction);
                }
            }
        }
        if (m_pPart)
            if (CSystemManager* grid = m_pPart->GetGrid()) grid->RelinkAllStaves();
    }
    SelectInBand(true, true);
}

void CScoreEditor::ChangeBarline(CBarlineChunk* barline, int kind, bool lineEnd) {
    if (!m_pTransaction || !barline) return;
    CheckLayoutStamp();
    // On the line-end drawing of a left repeat only the look that closes the line changes.
    if (lineEnd && IsLeftRepeat(barline->GetKind())) {
        if (kind == CBarlineChunk::kSingle)
            kind = CBarlineChunk::kRepeatStart;
        else if (kind == CBarlineChunk::kDouble)
            kind = CBarlineChunk::kRepeatStartDouble;
        else if (kind == CBarlineChunk::kFinal)
            kind = CBarlineChunk::kRepeatStartFinal;
    }
    {
        ly::EditScope scope(*m_pTransaction, kChangeBarlineName);
        barline->ChangeParam(*m_pTransaction, CBarlineChunk::kParamKind, kind);
    }
    SelectInBand(true, true);
}

bool CScoreEditor::StartAlternativeEnding(CBarlineChunk* barline) {
    if (!m_pTransaction || !barline || !m_pView) return false;
    std::uint32_t mask = barline->GetEndingNumbers();
    if (!m_pView->RunEndingsDialog(mask)) return false;
    ly::EditScope scope(*m_pTransaction, kInsertEndingName);
    barline->SetEndingNumbers(*m_pTransaction, mask & 0xFF);
    return true;
}

void CScoreEditor::EndAlternativeEnding(CBarlineChunk* barline) {
    if (!m_pTransaction || !barline) return;
    ly::EditScope scope(*m_pTransaction, kInsertEndingName);
    barline->SetEndingEnd(*m_pTransaction, true);
}

void CScoreEditor::RemoveAlternativeEnding(CBarlineChunk* barline) {
    if (!m_pTransaction || !barline || barline->GetEndingNumbers() == 0) return;
    // The barline that closes the ending: on the way an end mark counts before the start of
    // another ending, since one barline often closes an ending and opens the next.
    CBarlineChunk* closing = barline->FindEndingEnd();
    ly::EditScope scope(*m_pTransaction, kRemoveEndingName);
    barline->SetEndingNumbers(*m_pTransaction, 0);
    if (closing) closing->SetEndingEnd(*m_pTransaction, false);
}

void CScoreEditor::RemoveAlternativeEndingEnd(CBarlineChunk* barline) {
    if (!m_pTransaction || !barline || !barline->HasEndingEnd()) return;
    ly::EditScope scope(*m_pTransaction, kRemoveEndingName);
    barline->SetEndingEnd(*m_pTransaction, false);
}

void CScoreEditor::InsertJump(CBarlineChunk* barline, int tool, bool hidden) {
    if (!m_pTransaction || !barline) return;
    ly::EditScope scope(*m_pTransaction, CJumpChunk::kInsertName);
    const std::uint32_t id = m_pTransaction->NextObjectId();
    m_pTransaction->Add(std::make_unique<COpJumpSymbolIns>(barline, id, CJumpChunk::KindOfTool(tool)));
    if (CJumpChunk* jump = barline->FindAttached(id); jump && hidden) jump->SetHidden(*m_pTransaction, true);
}
