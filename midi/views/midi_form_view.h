#pragma once
// The MIDI views made of controls (the event list): a view of the score document whose controls
// come from a dialog layout, laid out in the layout's dialog units, on a background of the view's
// own colour, with the MIDI view's side and its shared commands.
#include <optional>

#include "midi/views/midi_view.h"
#include "platform/dialog_template.h"
#include "platform/docview.h"
#include "platform/gdi.h"

class CMidiFormView : public CView, public CMidiView {
    DECLARE_DYNAMIC(CMidiFormView)
public:
    explicit CMidiFormView(UINT layoutId);

    CMidi* GetMidi() const override;
    ly::IMidiDocument* GetMidiDocument() const override;
    void OnDraw(CDC* dc) override {}
    // A layout rectangle in dialog units as pixels of the view.
    CRect MapLayoutRect(int x, int y, int cx, int cy) const;
    // The background of the view and of its static controls.
    void SetBackground(COLORREF color);
    // The layout the controls came from (null when it could not be read).
    const ly::DialogTemplate* GetLayout() const { return m_layout ? &*m_layout : nullptr; }

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
    void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) override;
    // Whether the view makes the layout's control ID itself (the form leaves it out).
    virtual bool MakesOwnControl(int id) const { return false; }

    CBrush m_background;
    bool m_bBackground = false;

private:
    UINT m_nLayoutId;
    std::optional<ly::DialogTemplate> m_layout;
    CSize m_units{4, 8};
    HFONT m_hFont = nullptr;
};
