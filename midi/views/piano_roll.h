#pragma once
// The piano roll of a score's MIDI tracks (in its child frame, CMidiFrame). This is its first
// form: the view draws nothing yet.
#include "midi/views/midi_frame.h"
#include "midi/views/midi_view.h"
#include "platform/docview.h"

class CMidiPianoRoll : public CView, public CMidiView {
    DECLARE_DYNCREATE(CMidiPianoRoll)
public:
    CMidiPianoRoll() = default;
    void OnDraw(CDC* dc) override;

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
};
