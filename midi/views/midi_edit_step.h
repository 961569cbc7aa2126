#pragma once
// One undoable step of a MIDI view's clipboard or scaling command: the step runs in the MIDI
// document's transaction under its undo name, the notation (or the channels of events without
// a staff) is brought up to date, and every view of the document is updated with code 0. A step
// that fails is taken back.
#include <cstdint>
#include <functional>
#include <memory>

class CMidiQuantizer;

class CEditTransaction;
class CMidi;
class CMidiTrack;
class CWnd;

constexpr std::int32_t kUndoVelocityDuration = 44200;

// False without a MIDI document or transaction, or when STEP fails; with REFRESHONFAILURE the
// views are updated even then.
bool RunMidiEditStep(CMidi* midi, std::int32_t undoName, const std::function<bool(CEditTransaction&)>& step,
                     const std::function<void(CEditTransaction&)>& notation, bool refreshOnFailure = false);

// The main tempo event of MIDI, which the document keeps, leaves the selection (a cut or delete
// of everything selected keeps it).
void KeepMainTempoEvent(CMidi* midi);

// "Velocity and Duration" (PARENT owns it); on OK with a percentage other than 100, SCALE runs
// with both factors in one step. The notes of a LINKED part or track change in a transaction of
// their own that nothing records: the notation NOTATION makes again from them is the undo step.
// True when the step ran.
bool RunVelocityDuration(CMidi* midi, bool linked, CWnd* parent,
                         const std::function<bool(CEditTransaction&, double, double)>& scale,
                         const std::function<void(CEditTransaction&)>& notation);

// The selected notes snapped to GRID in one step UNDONAME of TRANSACTION: QUANTIZE runs the
// quantiser set for it (lengthening, a third of the grid's tolerance, selected events only). The
// notes of a LINKED part or track change in a step of their own that nothing records; NOTATION
// then brings the notation (or the events' channels) up to date, and its change is the undo step.
void RunSnapNotes(CMidi& midi, CEditTransaction& transaction, std::int32_t undoName, bool linked,
                  std::int32_t grid, const std::function<void(CMidiQuantizer&)>& quantize,
                  const std::function<void(CEditTransaction&)>& notation);

// The undo step of a drag with the mouse. The notes of a staff's track change through a step of
// their own that nothing records, since the notation made again at the end is the undo step.
class MidiDragStep {
public:
    MidiDragStep();
    ~MidiDragStep();
    MidiDragStep(const MidiDragStep&) = delete;
    MidiDragStep& operator=(const MidiDragStep&) = delete;

    // Begins the step KIND in TRANSACTION for a note of TRACK.
    void Begin(CEditTransaction& transaction, int kind, const CMidiTrack* track);
    // Ends the notes' own step, when there is one; true when there was.
    bool EndDirect();
    // The step the dragged notes change in: the notes' own, else MIDI's transaction.
    CEditTransaction* Notes(const CMidi* midi) const;

private:
    std::unique_ptr<CEditTransaction> direct_;
};
