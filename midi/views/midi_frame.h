#pragma once
// The child frame of the piano roll. Its two panes (the piano roll above, the controllers view
// below) keep the same track, time mode, time scale, header width and horizontal scroll position:
// what one pane changes the frame copies to the other.
#include "editing/child_frame.h"
#include "midi/views/midi_splitter.h"

class CMidiViewBase;

class CMidiFrame : public CChildFrame {
    DECLARE_DYNCREATE(CMidiFrame)
public:
    CMidiFrame() = default;

    // The splitter of two rows: the template's view above, a controllers view below.
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
    CMidiSplitter& GetSplitter() { return m_splitter; }

    // The other pane of VIEW's splitter (the upper one, or the lower one when VIEW is the upper);
    // null when there is none or it is no graphical MIDI view.
    CMidiViewBase* GetOtherPane(CMidiViewBase* view) const;
    // The other pane takes VIEW's header width, time scale and horizontal scroll position.
    void SyncScale(CMidiViewBase* view);
    // The other pane takes VIEW's time mode and is updated with code 0.
    void SyncTimeMode(CMidiViewBase* view);
    // The other pane takes VIEW's part and track, then its time mode and scale.
    void SyncPanes(CMidiViewBase* view);

    // Set while a pane is made or a copy runs, so that a copy does not echo back.
    bool m_bSynchronizing = false;

private:
    CMidiSplitter m_splitter;
};
