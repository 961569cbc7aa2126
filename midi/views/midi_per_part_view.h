#pragma once
// The side of a MIDI view that shows one whole part (the overview and every graphical MIDI view):
// the part it shows and the switch to another.
class CMidiPart;

class CMidiPerPartView {
public:
    CMidiPerPartView() = default;
    CMidiPerPartView(const CMidiPerPartView&) = delete;
    CMidiPerPartView& operator=(const CMidiPerPartView&) = delete;
    virtual ~CMidiPerPartView() = default;

    virtual CMidiPart* GetPart() const = 0;
    virtual void SetPart(CMidiPart* part) = 0;
};
