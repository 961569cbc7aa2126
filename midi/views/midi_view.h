#pragma once
// What every MIDI view of a score document is besides its window class: the MIDI overview, the
// piano roll, the event list and the karaoke view. This is its first form.

class CHint;
class CView;

class CMidiView {
public:
    CMidiView() = default;
    CMidiView(const CMidiView&) = delete;
    CMidiView& operator=(const CMidiView&) = delete;
    virtual ~CMidiView() = default;
    // A change of the document's MIDI document, from SENDER (null: from the document).
    virtual void OnMidiUpdate(CView* sender, int code, CHint* hint) {}
};
