/*
 * Builds a view from the controls of a dialog template. On creation the template is loaded, its
 * font gives the base units, and each item that the derived view does not claim becomes a child
 * window placed by MapLayoutRect; then OnViewCreated runs. Once SetBackground has been called, one
 * brush paints the view and backs its static controls. Document updates and the shared commands go
 * on to the MIDI view side.
 */
#include "midi/views/midi_form_view.h"

#include "midi/model/midi.h"
#include "midi/model/midi_services.h"
#include "midi/views/midi_view_base.h"
#include "midi/views/midi_view_hooks.h"
#include "platform/dialog.h"

IMPLEMENT_DYNAMIC(CMidiFormView, CView)

CMidiFormView::CMidiFormView(UINT layoutId) : m_nLayoutId(layoutId) {
    MapCommand(kSynchronize, [this] { OnSynchronize(); });
    MapUpdateUI(kSynchronize, [this](CCmdUI* ui) { OnUpdateSynchronize(ui); });
    MapUpdateUIRange(kFirstSnap, kLastSnap, [this](CCmdUI* ui) { OnUpdateSnapTo(ui); });
    MapCommand(kShowActualPlayback, [this] { OnShowActualPlayback(); });
    MapUpdateUI(kShowActualPlayback, [this](CCmdUI* ui) { OnUpdateShowActualPlayback(ui, true); });
    MapCommand(kSelect, [this] { OnSelectCommand(); });
}

CMidi* CMidiFormView::GetMidi() const {
    ly::IMidiDocument* document = GetMidiDocument();
    return document ? dynamic_cast<CMidi*>(document->GetEditMidi()) : nullptr;
}

ly::IMidiDocument* CMidiFormView::GetMidiDocument() const {
    // dynamic_cast passes null through, so no document and a document of another kind both end as
    // null; GetMidi tests for that.
    return dynamic_cast<ly::IMidiDocument*>(GetDocument());
}

CRect CMidiFormView::MapLayoutRect(int x, int y, int cx, int cy) const {
    // Rounds to the nearest pixel. Both edges are scaled from their own coordinates, so items that
    // touch in the template also touch on screen. With 6 base units across, x 3 and cx 5 give left
    // (18 + 2) / 4 = 5 and right (48 + 2) / 4 = 12: a width of 7, where scaling the width alone
    // would give 8.
    const auto scale = [](int v, int units, int per) { return (v * units + per / 2) / per; };
    return CRect(scale(x, m_units.cx, 4), scale(y, m_units.cy, 8), scale(x + cx, m_units.cx, 4),
                 scale(y + cy, m_units.cy, 8));
}

void CMidiFormView::SetBackground(COLORREF color) {
    // The old brush goes first, since the CBrush holds one GDI object at a time.
    m_background.DeleteObject();
    m_background.CreateSolidBrush(color);
    m_bBackground = true;
    if (m_hWnd) Invalidate();
}

int CMidiFormView::OnCreate(LPCREATESTRUCT cs) {
    if (CView::OnCreate(cs) == -1) return -1;
    m_layout = ly::LoadDialogTemplate(m_nLayoutId);
    // A template that cannot be read leaves the view without these controls, but creation still
    // succeeds.
    if (m_layout) {
        // Font and units must be set before the loop: MapLayoutRect uses m_units, which is 4 by 8
        // until then.
        m_hFont = ly::DialogFont(m_layout->face, m_layout->pointSize);
        m_units = ly::DialogBaseUnits(m_hFont);
        for (const ly::DialogItemTemplate& item : m_layout->items) {
            if (MakesOwnControl(item.id)) continue;
            const CRect r = MapLayoutRect(item.x, item.y, item.cx, item.cy);
            const HWND control =
                ::CreateWindowEx(item.exStyle, item.className.c_str(), item.text.c_str(),
                                 item.style | WS_CHILD, r.left, r.top, r.Width(), r.Height(), m_hWnd,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(item.id)), nullptr, nullptr);
            if (control) ::SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), FALSE);
        }
    }
    OnViewCreated(this);
    return 0;
}

BOOL CMidiFormView::OnEraseBkgnd(CDC* dc) {
    if (!m_bBackground) return CView::OnEraseBkgnd(dc);
    CRect clip;
    dc->GetClipBox(&clip);
    dc->FillRect(&clip, &m_background);
    return TRUE;
}

BOOL CMidiFormView::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // The control fills its background with the returned brush, which the view goes on owning;
    // transparent text lets it show through.
    if (message == WM_CTLCOLORSTATIC && m_bBackground) {
        if (CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam))) dc->SetBkMode(TRANSPARENT);
        *result = reinterpret_cast<LRESULT>(m_background.GetSafeHandle());
        return TRUE;
    }
    return CView::OnWndMsg(message, wParam, lParam, result);
}

void CMidiFormView::OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) {
    // A hint object that is no CHint arrives in Update as null.
    Update(sender, static_cast<int>(hint), dynamic_cast<CHint*>(hintObject));
}

void CMidiFormView::OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) {
    CView::OnActivateView(activate, activateView, deactiveView);
    if (!activate) return;
    if (const auto hooks = ly::GetMidiViewHooks(); hooks && hooks->setMainFrameViewKind)
        hooks->setMainFrameViewKind(CMidiViewBase::kViewKind);
}
