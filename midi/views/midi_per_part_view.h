#pragma once
// The side of a MIDI view that shows one whole part (the overview and every graphical MIDI
// view): the part it shows, the switch to another, and the clipboard and scaling commands on
// what is selected in it. Each command that changes the part is one undo step; the notation of
// a linked part follows and every view of the document is updated.
#include <cstdint>

class CMidiPart;
class CWnd;

class CMidiPerPartView {
public:
    CMidiPerPartView() = default;
    CMidiPerPartView(const CMidiPerPartView&) = delete;
    CMidiPerPartView& operator=(const CMidiPerPartView&) = delete;
    virtual ~CMidiPerPartView() = default;

    virtual CMidiPart* GetPart() const = 0;
    virtual void SetPart(CMidiPart* part) = 0;

    // Each answers true when its step ran.
    bool CopyPart();
    // The clipboard at TICK onto the tracks it came from.
    bool PastePart(std::int32_t tick);
    bool CutPart();
    bool DeletePart();
    // "Velocity and Duration" for the part's selected notes (PARENT owns the dialog).
    bool VelocityDurationPart(CWnd* parent);
    // "PASTE SPECIAL" opening on TICK and on the track at TRACKINDEX (the last one when beyond).
    bool PasteSpecialPart(std::int32_t tick, int trackIndex, CWnd* parent);
};
