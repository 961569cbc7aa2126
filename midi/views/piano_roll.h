#pragma once
// The piano roll of a score's MIDI tracks and its child frame. This is their first form: the
// view draws nothing yet.
#include "midi/views/midi_view.h"
#include "platform/docview.h"
#include "platform/frame.h"

class CMidiPianoRoll : public CView, public CMidiView {
    DECLARE_DYNCREATE(CMidiPianoRoll)
public:
    CMidiPianoRoll() = default;
    void OnDraw(CDC* dc) override;

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
};

class CMidiFrame : public CMDIChildWnd {
    DECLARE_DYNCREATE(CMidiFrame)
public:
    CMidiFrame() = default;
};
