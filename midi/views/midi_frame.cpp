/*
 * Hosts two panes in a splitter and copies view state from one to the other. Each Sync method
 * finds the opposite pane, sets m_bSynchronizing and applies the values; a Sync call arriving
 * while the flag is set returns at once, which stops the panes from answering each other
 * endlessly.
 */
#include "midi/views/midi_frame.h"

#include "midi/views/controllers_view.h"
#include "midi/views/midi_per_track_view.h"
#include "midi/views/midi_view_base.h"
#include "platform/splitter.h"

IMPLEMENT_DYNCREATE(CMidiFrame, CChildFrame)

namespace {

// Sets the flag for the time of a copy.
class SyncScope {
public:
    explicit SyncScope(bool& flag) : m_flag(flag) { m_flag = true; }
    // Clears the flag instead of restoring its earlier value, so a scope may only be opened where
    // the flag was found clear. A copied scope would clear it too early, hence no copying.
    ~SyncScope() { m_flag = false; }
    SyncScope(const SyncScope&) = delete;
    SyncScope& operator=(const SyncScope&) = delete;

private:
    bool& m_flag;
};

}  // namespace

BOOL CMidiFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* context) {
    m_splitter.m_pRowClass[0] = context ? context->m_pNewViewClass : nullptr;
    m_splitter.m_pRowClass[1] = RUNTIME_CLASS(CMidiControllersView);
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL | SPLS_DYNAMIC_SPLIT;
    return m_splitter.Create(this, 2, 1, CSize(10, 10), context, style, AFX_IDW_PANE_FIRST);
}

CMidiViewBase* CMidiFrame::GetOtherPane(CMidiViewBase* view) const {
    CSplitterWnd* splitter = view ? CView::GetParentSplitter(view, FALSE) : nullptr;
    if (!splitter) return nullptr;
    CWnd* other = splitter->GetPane(0, 0);
    // A dynamic splitter has its second row only after a split, so the count is tested before that
    // pane is asked for.
    if (other == view) other = splitter->GetRowCount() > 1 ? splitter->GetPane(1, 0) : nullptr;
    return dynamic_cast<CMidiViewBase*>(other);
}

void CMidiFrame::SyncScale(CMidiViewBase* view) {
    if (m_bSynchronizing) return;
    CMidiViewBase* other = GetOtherPane(view);
    if (!other) return;
    SyncScope scope(m_bSynchronizing);
    other->SetHeaderWidth(view->GetLeftBand());
    other->SetScaleX(view->GetScaleX());
    // The scroll comes last, so that it works on the new header width and scale.
    other->ScrollHorz(SB_THUMBTRACK, view->GetScrollPosition().x);
    if (other->m_hWnd) other->Invalidate();
}

void CMidiFrame::SyncTimeMode(CMidiViewBase* view) {
    if (m_bSynchronizing) return;
    CMidiViewBase* other = GetOtherPane(view);
    if (!other) return;
    SyncScope scope(m_bSynchronizing);
    other->SetTimeMode(view->GetTimeMode());
    other->Update(nullptr, 0, nullptr);
}

void CMidiFrame::SyncPanes(CMidiViewBase* view) {
    if (m_bSynchronizing) return;
    CMidiViewBase* other = GetOtherPane(view);
    if (!other) return;
    {
        // This scope closes before the two calls below; with the flag still set they would return
        // without copying anything.
        SyncScope scope(m_bSynchronizing);
        other->SetPart(view->GetPart());
        auto* from = dynamic_cast<CMidiPerTrackView*>(view);
        auto* to = dynamic_cast<CMidiPerTrackView*>(other);
        if (from && to) to->SetTrack(from->GetTrack());
    }
    SyncTimeMode(view);
    SyncScale(view);
}
