// Tempo marks, expressions and free texts placed with the editor's tools.
#include <cstdint>
#include <memory>
#include <string>

#include "drawing/line_staff.h"
#include "editing/score_editor.h"
#include "editing/score_selection.h"
#include "operations/edit_transaction.h"
#include "platform/app_utils.h"
#include "platform/encoding.h"
#include "platform/input.h"
#include "score/measure.h"
#include "symbols/mark_ops.h"
#include "symbols/marks.h"
#include "symbols/tempo_marks.h"
#include "symbols/text_chunk.h"

namespace {

// Undo-step names.
constexpr std::int32_t kInsertTempoMarkName = 44096;
constexpr std::int32_t kInsertTextName = 44125;
constexpr std::int32_t kInsertExpressionName = 44189;
constexpr std::int32_t kChangeExpressionName = 44190;

constexpr int kKindNewText = 1;

}  // namespace

void CScoreEditor::InsertTempoMark(std::int32_t pageX, bool hidden) {
    if (!m_pTransaction || !m_pView) return;
    ly::IScoreEditorHost::TempoRequest request;
    if (!m_pView->RunTempoDialog(request)) return;
    ly::EditScope scope(*m_pTransaction, kInsertTempoMarkName);
    std::int32_t position = 0;
    CMeasure* measure = MeasureAndPositionAt(pageX, true, position);
    if (!measure) return;
    measure->SetVisible(*m_pTransaction, true);
    CTempoMarkChunk* mark =
        InsertTempoMarkChunk(*m_pTransaction, *measure, position, m_pTransaction->NextObjectId());
    if (!mark) return;
    m_pTransaction->Add(std::make_unique<COpTempoMarkData>(
        mark, TempoMarkValues{request.beatUnit, request.dots, request.tempo, true}));
    if (hidden) mark->SetHidden(*m_pTransaction, true);
}

void CScoreEditor::BeginNewTextEntry(const ScaledSize& point, int kind) {
    if (kind != kKindNewText) return;
    TrackPoint(point, true, 0);
    if (!CheckLayoutStamp() || !m_pRow) return;
    BeginTextEdit(point, nullptr, kind);
}

void CScoreEditor::EditExpression(std::int32_t pageX, std::int32_t step, CChunk* expression) {
    (void)step;
    if (!m_pTransaction || !m_pView) return;
    auto* existing = dynamic_cast<CExpressionChunk*>(expression);
    if (expression && !existing) return;
    std::string text = existing ? existing->GetText() : std::string();
    if (!m_pView->RunExpressionDialog(text) || text.empty()) return;

    std::int32_t position = 0;
    CMeasure* measure = existing ? existing->GetMeasure() : MeasureAndPositionAt(pageX, true, position);
    if (!measure) return;
    ly::EditScope scope(*m_pTransaction, existing ? kChangeExpressionName : kInsertExpressionName);
    CExpressionChunk* target =
        existing ? existing : InsertExpressionChunk(*m_pTransaction, *measure, position);
    if (!target) return;
    measure->SetVisible(*m_pTransaction, true);
    target->SetUncommonName(*m_pTransaction, text);
    target->UpdateTextLength();
}

void CScoreEditor::InsertTextAt(std::int32_t pageX, std::int32_t position, const TextBlock& block) {
    if (!m_pTransaction) return;
    ly::EditScope scope(*m_pTransaction, kInsertTextName);
    std::int32_t at = 0;
    CMeasure* measure = MeasureAndPositionAt(pageX, true, at);
    if (!measure) return;
    measure->SetVisible(*m_pTransaction, true);
    CTextChunk* text = InsertTextChunk(*m_pTransaction, *measure, at);
    if (!text) return;
    text->SetText(m_pTransaction, block);
    text->SetPitch(*m_pTransaction, static_cast<std::uint32_t>(position));
}

void CScoreEditor::PasteIntoTextEntry() {
    if (!m_pTextEditor) return;
    const std::string text = GetClipboardText();
    for (std::size_t pos = 0; pos < text.size();) {
        const std::int32_t character = ly::DecodeUtf8(text, pos);
        if (character == '\n')
            m_pTextEditor->OnKey(VK_RETURN, false);
        else if (character >= 32)
            m_pTextEditor->InsertChar(static_cast<char32_t>(character));
    }
    InvalidateTextRect(m_pTextEditor->GetRect());
}
