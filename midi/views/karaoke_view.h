#pragma once
// The MIDI view of the lyrics of a score, shown as they are sung.
// This is its first form: it draws nothing yet.
#include "midi/views/midi_view.h"
#include "platform/docview.h"

class CMidiKaraokeView : public CView, public CMidiView {
    DECLARE_DYNCREATE(CMidiKaraokeView)
public:
    CMidiKaraokeView() = default;
    void OnDraw(CDC* dc) override;

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
};
