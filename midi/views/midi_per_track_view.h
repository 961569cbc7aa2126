#pragma once
// The side of a MIDI view that shows one track (the piano roll, the controllers view, the event
// list): the track it shows, the voice it draws in, and the clipboard and scaling commands on
// what is selected in the track. Each command that changes the track is one undo step; the
// notation of a track with a staff follows and every view of the document is updated.
#include <cstdint>
#include <memory>

#include "midi/views/midi_edit_step.h"

class CEditTransaction;
class CMidiTrack;
class CWnd;

class CMidiPerTrackView {
public:
    CMidiPerTrackView();
    CMidiPerTrackView(const CMidiPerTrackView&) = delete;
    CMidiPerTrackView& operator=(const CMidiPerTrackView&) = delete;
    virtual ~CMidiPerTrackView();

    virtual CMidiTrack* GetTrack() const = 0;
    virtual void SetTrack(CMidiTrack* track) = 0;
    // The selected events of the track go to the MIDI clipboard.
    virtual bool CopyTrack();
    // The voice (a staff's 0..3) or channel (0..15) the view inserts into.
    virtual int GetVoice() const { return 0; }

    // Each answers true when its step ran.
    bool PasteTrack(std::int32_t tick);
    bool CutTrack();
    bool DeleteTrack();
    // "Velocity and Duration" for the track's selected notes; a track that cannot be edited
    // changes nothing and answers true.
    bool VelocityDurationTrack(CWnd* parent);
    // "PASTE SPECIAL" opening on TICK, everything into this track.
    bool PasteSpecialTrack(std::int32_t tick, CWnd* parent);
    // "Snap notes": the selected events of the track to GRID (starts and lengths).
    bool SnapTrack(std::int32_t grid);
    // Deletes the track (when its part lets it go) as one step; true when it went.
    bool DeleteWholeTrack();

    static constexpr std::int32_t kUndoSnapNotes = 44198;

protected:
    // Begins a drag's step KIND in TRANSACTION; the notes of a staff's track also change through
    // a step of their own, since the notation made again at the end is the undo step.
    void BeginDragStep(CEditTransaction& transaction, int kind);
    // Ends the notes' own step of a drag, when there is one; true when there was.
    bool EndDirectStep();
    // The step the notes of a drag change in.
    CEditTransaction* NoteTransaction() const;

private:
    MidiDragStep drag_;
};
