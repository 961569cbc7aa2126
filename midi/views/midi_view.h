#pragma once
// What every MIDI view of a score document is besides its window class: the MIDI overview, the
// piano roll, the event list and the karaoke view. This is its first form.

class CHint;
class CMidi;
class CMidiPart;
class CMidiTrack;
class CView;

class CMidiView {
public:
    // What the program does once a MIDI view's window exists; the application sets it.
    using CreatedHook = void (*)(CView* view);
    static void SetCreatedHook(CreatedHook hook);

    CMidiView() = default;
    CMidiView(const CMidiView&) = delete;
    CMidiView& operator=(const CMidiView&) = delete;
    virtual ~CMidiView() = default;
    // A change of the document's MIDI document, from SENDER (null: from the document).
    virtual void OnMidiUpdate(CView* sender, int code, CHint* hint) {}

    // Points the view at PART (by default TRACK's part, else MIDI's first part) and TRACK, then
    // updates it with code 0.
    void SetMidiViewPartTrack(CMidi* midi, CMidiPart* part, CMidiTrack* track);
    CMidiPart* GetViewPart() const { return m_pViewPart; }
    CMidiTrack* GetViewTrack() const { return m_pViewTrack; }

protected:
    // Each view calls this from its OnCreate once its window is made.
    static void OnViewCreated(CView* view);

private:
    CMidiPart* m_pViewPart = nullptr;
    CMidiTrack* m_pViewTrack = nullptr;
};
