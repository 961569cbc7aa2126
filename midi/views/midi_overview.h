#pragma once
// The MIDI view of the overview of a score's MIDI tracks, bar by bar.
// This is its first form: it draws nothing yet.
#include "midi/views/midi_view.h"
#include "platform/docview.h"

class CMidiOverView : public CView, public CMidiView {
    DECLARE_DYNCREATE(CMidiOverView)
public:
    CMidiOverView() = default;
    void OnDraw(CDC* dc) override;

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
};
