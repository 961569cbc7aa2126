#include "editing/score_selection.h"

ScaledSize ScaledSize::FromPixels(std::int32_t x, std::int32_t y, double) { return {x, y, 0, 0}; }
void ScaledSize::OffsetPixels(std::int32_t, std::int32_t, double) {}

CSelectionRect::CSelectionRect() = default;
void CSelectionRect::Init(const ScaledSize&) {}
void CSelectionRect::MoveTo(const ScaledSize&) {}
void CSelectionRect::UpdateDirection() {}
bool CSelectionRect::IsDrag() const { return false; }
void CSelectionRect::GetDrawRects(CRect*& erase, CRect*& draw, const CRect&, int, int, CRect&) {
    erase = nullptr;
    draw = nullptr;
}

void CScoreSelection::SetRect(CSelectionRect* rect) { m_pRect = rect; }
void CScoreSelection::CollectObjectsForTool(const CPaletteSet&) {}
void CScoreSelection::CollectMeasures() {}
void CScoreSelection::FillBlock(CSystemManager*) {}
CMeasure* CScoreSelection::FindFirstMeasure(int) const { return nullptr; }
int CScoreSelection::GetFirstBar() const { return 0; }
int CScoreSelection::GetLastBar() const { return 0; }
void CScoreSelection::MarkAll() {}
std::int32_t CScoreSelection::GetCommonValue() const { return 0; }
CScoreSelection* CScoreSelection::Difference(const CScoreSelection&) const { return nullptr; }
void CScoreSelection::Highlight(CScoreEditor&, bool) const {}
