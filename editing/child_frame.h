#pragma once
// The child frame of the MIDI overview, event list and karaoke views, and the base of the score
// and piano-roll frames: its caption is the document's title, ":n" when the document has
// several windows, and a suffix of the frame's own.
#include "platform/frame.h"

class CChildFrame : public CMDIChildWnd {
    DECLARE_DYNCREATE(CChildFrame)
public:
    // The longest caption, with its terminator.
    static constexpr int kMaxTitle = 516;

    CChildFrame() = default;
    void OnUpdateFrameTitle(BOOL addToTitle) override;

    // Appended to the caption; derived frames may set it.
    CString m_strTitleSuffix;

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    // The creation of the frame's window; derived frames may replace it. -1 when it failed.
    virtual int OnCreateFrame(LPCREATESTRUCT cs);
};
