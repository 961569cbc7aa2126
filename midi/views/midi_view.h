#pragma once
// What every MIDI view of a score document is besides its window class (the overview, the piano
// roll, the controllers view, the event list, the karaoke view): its document's MIDI data, the
// times it shows (written or performed), the snap grid, and the commands every MIDI view shares:
// Synchronize, Snap to, Show Actual Playback and Select.
#include <cstdint>

#include "platform/wintypes.h"

class CCmdUI;
class CHint;
class CMidi;
class CMidiPart;
class CMidiTrack;
class CMidiTrackEvent;
class CView;
namespace ly {
class IMidiDocument;
}

class CMidiView {
public:
    static constexpr UINT kSynchronize = 22400;
    static constexpr UINT kFirstSnap = 22401;
    static constexpr UINT kLastSnap = 22410;
    static constexpr UINT kSnapEighth = 22404;
    static constexpr UINT kShowActualPlayback = 33216;
    static constexpr UINT kSelect = 22458;
    // Program setting: horizontal scrolling in one MIDI view scrolls the other views of its part.
    static constexpr int kSynchronizeSetting = 1444;

    // What the program does once a MIDI view's window exists; the application sets it.
    using CreatedHook = void (*)(CView* view);
    static void SetCreatedHook(CreatedHook hook);

    CMidiView() = default;
    CMidiView(const CMidiView&) = delete;
    CMidiView& operator=(const CMidiView&) = delete;
    virtual ~CMidiView() = default;

    // The MIDI document of the view's document; null without one.
    virtual CMidi* GetMidi() const { return nullptr; }
    // The document the view belongs to, as its MIDI data sees it; null without one.
    virtual ly::IMidiDocument* GetMidiDocument() const;
    // A change of the document's MIDI data from SENDER (null: from the document) with an update
    // code and its hint; the view's own reaction.
    virtual void Update(CView* sender, int code, CHint* hint) {}
    // 1: events are placed, drawn and edited at their written times; 0: at their performed times.
    virtual void SetTimeMode(int written) { m_nWrittenTimes = written; }
    int GetTimeMode() const { return m_nWrittenTimes; }
    bool ShowsWrittenTimes() const { return m_nWrittenTimes == 1; }

    // The document's snap grid in ticks, at least 1 (1: no snap).
    std::int32_t GetSnapTicks() const;
    // TICK on the grid (a remainder of exactly half rounds down), or CANDIDATE when that is nearer
    // to TICK than the grid point; TICK itself without a document or a grid.
    std::int32_t SnapTick(std::int32_t tick, std::int32_t candidate) const;
    // Whether EVENT is shown in the view's time mode.
    bool ShowsEvent(const CMidiTrackEvent* event) const;

    // Points the view at PART (by default TRACK's part, else MIDI's first part) and TRACK (a
    // track view shows it), then updates it with code 0.
    void SetMidiViewPartTrack(CMidi* midi, CMidiPart* part, CMidiTrack* track);
    virtual CMidiPart* GetViewPart() const { return m_pViewPart; }
    CMidiTrack* GetViewTrack() const { return m_pViewTrack; }

    // ---- the commands every MIDI view maps
    void OnSynchronize();
    void OnUpdateSynchronize(CCmdUI* ui);
    // Snap to 22401-22410: the MIDI document's snap grid.
    virtual void OnSnapTo(UINT id);
    void OnUpdateSnapTo(CCmdUI* ui);
    // Show Actual Playback: written times and performed times in turn; the view updates itself.
    void OnShowActualPlayback();
    // ALWAYS: enabled whatever the document (the event list); otherwise only when the document
    // owns both its score and its MIDI data.
    void OnUpdateShowActualPlayback(CCmdUI* ui, bool always);
    // Select...: the selection dialog for the MIDI document and this view.
    void OnSelectCommand();
    // Undo (Redo with REDO) of VIEW's document through the shell, or with LIST the drop-down of
    // its steps; enabled while the document's undo list has a step to undo (redo).
    void OnUndoCommand(CView* view, bool redo, bool list);
    void OnUpdateUndoCommand(CCmdUI* ui, bool redo);

protected:
    // Each view calls this from its OnCreate once its window is made.
    static void OnViewCreated(CView* view);

private:
    std::int32_t m_nWrittenTimes = 1;
    CMidiPart* m_pViewPart = nullptr;
    CMidiTrack* m_pViewTrack = nullptr;
};
