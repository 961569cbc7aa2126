#pragma once
// The child frame of the MIDI overview, event list and karaoke views. This is its first form: a
// plain MDI child frame.
#include "platform/frame.h"

class CChildFrame : public CMDIChildWnd {
    DECLARE_DYNCREATE(CChildFrame)
public:
    CChildFrame() = default;
};
