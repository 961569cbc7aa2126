#pragma once
// The MIDI view of the list of a score's MIDI events.
// This is its first form: it draws nothing yet.
#include "midi/views/midi_view.h"
#include "platform/docview.h"

class CMidiEventList : public CView, public CMidiView {
    DECLARE_DYNCREATE(CMidiEventList)
public:
    CMidiEventList() = default;
    void OnDraw(CDC* dc) override;

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
};
