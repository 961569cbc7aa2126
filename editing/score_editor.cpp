#include "editing/score_editor.h"

#include "editing/score_selection.h"
#include "score/score.h"

CScoreEditor::CScoreEditor(CScore* score, CEditTransaction* transaction, ly::IScoreEditorHost* view)
    : m_pScore(score),
      m_pTransaction(transaction),
      m_pView(view),
      m_context(score ? &score->GetTextStyles() : nullptr),
      m_pSelection(std::make_unique<CScoreSelection>()) {}

CScoreEditor::~CScoreEditor() = default;

void CScoreEditor::SetScale(double scale) { m_context.SetScale(scale); }
void CScoreEditor::RefreshPartInfo() {}
void CScoreEditor::ReleasePartInfo() { m_pageImageCache.clear(); }
bool CScoreEditor::SyncCursor() { return false; }
bool CScoreEditor::CheckLayoutStamp() { return false; }
CSize CScoreEditor::GetScoreExtent() { return CSize(0, 0); }
CSize CScoreEditor::GetPaperSize() { return CSize(0, 0); }
int CScoreEditor::GetPartIndex() { return 0; }
int CScoreEditor::GetPartCount() const { return 0; }
int CScoreEditor::GetPageNumber() { return 0; }
int CScoreEditor::GetPageCount() { return 0; }
CPoint CScoreEditor::GetPageOrigin(bool) { return CPoint(0, 0); }
std::string CScoreEditor::GetPageName() { return "?"; }
void CScoreEditor::Draw(CDC*, const CRect&) {}
void CScoreEditor::DrawPageImages(CDC*, const CRect&) {}
void CScoreEditor::HighlightObject(HitRect*, bool, bool) {}
void CScoreEditor::HighlightMeasure(CMeasure*, bool) {}
void CScoreEditor::RedrawHitHighlighted() {}
void CScoreEditor::MarkBandForRedraw(bool) {}
void CScoreEditor::DrawBand() {}
void CScoreEditor::RebuildSelection() {}
void CScoreEditor::ShowObject(HitRect*, bool, const CRect*, bool) {}
void CScoreEditor::ScrollToLine(std::int32_t, const CRect*) {}
void CScoreEditor::OnTimer(std::uintptr_t) {}
bool CScoreEditor::IsPrintLike() const { return false; }
std::uint32_t CScoreEditor::GetEditMode() const { return 0; }
bool CScoreEditor::IsActiveRow(const LineStaff*) const { return true; }
void CScoreEditor::UpdateAfterEdit() {}
