/*
 * Keeps a splitter of at most two rows whose view classes are fixed per row. CreateView picks the
 * class by row and, for a lower pane, lines it up with the upper one through the frame. SplitRow
 * and DeleteRow hold the row count between one and two, and OnSize runs the current heights
 * through LowerRowHeight before the base class lays the panes out.
 */
#include "midi/views/midi_splitter.h"

#include <algorithm>
#include <cmath>

#include "midi/views/midi_frame.h"
#include "midi/views/midi_view_base.h"

IMPLEMENT_DYNAMIC(CMidiSplitter, CSplitterWnd)

namespace {
// The share of the upper row when the lower one first opens.
constexpr double kUpperShare = 0.8;
}  // namespace

BOOL CMidiSplitter::CreateView(int row, int col, const CRuntimeClass* viewClass, SIZE sizeInit,
                               CCreateContext* context) {
    // A slot already holding a CView class keeps it, so the class passed here only fills gaps.
    for (const CRuntimeClass*& stored : m_pRowClass)
        if (!stored || !stored->IsDerivedFrom(RUNTIME_CLASS(CView))) stored = viewClass;
    auto* frame = dynamic_cast<CMidiFrame*>(GetParentFrame());
    CMidiViewBase* upper = row > 0 ? dynamic_cast<CMidiViewBase*>(GetPane(0, 0)) : nullptr;
    // Read before the new pane exists, so the upper pane can be put back there after SyncPanes.
    const int scroll = upper ? upper->GetScrollPosition().x : 0;
    if (frame) frame->m_bSynchronizing = true;
    const BOOL made = CSplitterWnd::CreateView(row, col, m_pRowClass[row <= 0 ? 0 : 1], sizeInit, context);
    if (frame) frame->m_bSynchronizing = false;
    if (made && row > 0 && frame && upper) {
        frame->SyncPanes(upper);
        upper->ScrollHorz(SB_THUMBPOSITION, scroll);
        frame->SyncScale(upper);
    }
    return made;
}

BOOL CMidiSplitter::SplitRow(int cyBefore) {
    if (GetRowCount() >= 2) return FALSE;
    return CSplitterWnd::SplitRow(cyBefore);
}

void CMidiSplitter::DeleteRow(int row) {
    if (GetRowCount() != 2) return;
    CSplitterWnd::DeleteRow(row < 1 ? row + 1 : row);
}

int CMidiSplitter::LowerRowHeight(int h0, int h1, int m0, int m1, int total) {
    int lower = 0;
    // Without heights, 101 pixels give floor(80.8) = 80 above and 21 below. Heights 300 and 100 in
    // 600 pixels give 600 / (3 + 1) = 150 below.
    if (h0 <= 0 && h1 <= 0)
        lower = total - static_cast<int>(std::floor(kUpperShare * total));
    else if (h1 > 0)
        lower = static_cast<int>(std::floor(total / (static_cast<double>(h0) / h1 + 1) + 0.5));
    if (lower < m1 && total > m1 + m0) lower = m1;
    return std::clamp(lower, 0, std::max(0, total));
}

void CMidiSplitter::OnSize(UINT type, int cx, int cy) {
    if (GetRowCount() == 2) {
        int h0 = 0, m0 = 0, h1 = 0, m1 = 0;
        GetRowInfo(0, h0, m0);
        GetRowInfo(1, h1, m1);
        CRect inside;
        GetInsideRect(inside);
        const int total = inside.Height() - GetSplitterBarHeight();
        const int upper = std::max(total - LowerRowHeight(h0, h1, m0, m1, total), m0);
        SetRowInfo(0, upper, m0);
    }
    CSplitterWnd::OnSize(type, cx, cy);
}
