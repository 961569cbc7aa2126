#pragma once
// What the duration symbols ask of the spanning symbols they belong to (tuplets, slurs, dynamics
// lines, octave lines, trills, beams, measured tremolos) and of the ties and glissandi of their
// note heads. The spanning symbols implement these beside their data objects.
#include <cstdint>

class CChunk;
class CEditTransaction;
class CMeasureChunk;
class CNoteChunk;
class CStemChunk;
class CVerticalEventChunk;

namespace ly {

// A spanning symbol as the chunks it covers see it.
class ISpanMembers {
public:
    virtual ~ISpanMembers() = default;
    virtual CChunk* GetFirstMember() const = 0;
    virtual CChunk* GetLastMember() const = 0;
    virtual int GetMemberCount() const = 0;
    // The start and end markers ("xxx[", "xxx]"), or null.
    virtual CMeasureChunk* GetStartMarker() const = 0;
    virtual CMeasureChunk* GetEndMarker() const = 0;
    // MEMBER goes away: the symbol forgets it.
    virtual void DropMember(CChunk* member) = 0;
};

// A tuplet: its members last NORMAL / ACTUAL of their written value (3 in the time of 2).
class ITupletSpan : public ISpanMembers {
public:
    virtual int GetActualCount() const = 0;
    virtual int GetNormalCount() const = 0;
    // The voice slot whose durations it takes (-1 all), and its undoable change.
    virtual int GetSpanVoice() const { return -1; }
    virtual void ChangeSpanVoice(CEditTransaction& transaction, int voice) {}
};

// An octave line: kind 5 raises its chords an octave, the others lower them.
class IOctaveSpan : public ISpanMembers {
public:
    virtual int GetOctaveKind() const = 0;
};

// A dynamics line or hairpin: a chord that takes (leaves) the line registers (drops) itself.
class IDynamicsSpan : public ISpanMembers {
public:
    virtual void AddChord(CStemChunk* chord) = 0;
    virtual void RemoveChord(CStemChunk* chord) = 0;
};

// A trill: a chord that takes (leaves) the trill registers (drops) itself.
class ITrillSpan : public ISpanMembers {
public:
    virtual void AddChord(CStemChunk* chord) = 0;
    virtual void RemoveChord(CStemChunk* chord) = 0;
};

// A tempo line: a slice that takes (leaves) the line registers (drops) itself.
class ITempoSpan : public ISpanMembers {
public:
    virtual void AddSlice(CVerticalEventChunk* slice) = 0;
    virtual void RemoveSlice(CVerticalEventChunk* slice) = 0;
};

// A beam or a measured tremolo as its chords see it.
class IChordGroup {
public:
    virtual ~IChordGroup() = default;
    virtual int GetChordCount() const = 0;
    virtual CStemChunk* GetChord(int index) const = 0;
    // The stems of a beam point down (its first stem decides).
    virtual bool AreStemsDown() const { return false; }
    // CHORD goes away: the group forgets it.
    virtual void DropChord(CStemChunk* chord) = 0;
    // Redistributes the chords among the drawn pieces and lays them out.
    virtual void DistributeStems() {}
};

// A tie or a glissandus between two note heads.
class INoteLink {
public:
    virtual ~INoteLink() = default;
    virtual CNoteChunk* GetStartNote() const = 0;
    virtual CNoteChunk* GetEndNote() const = 0;
    // HEAD goes away: the link forgets it.
    virtual void DropNote(CNoteChunk* head) = 0;
};

}  // namespace ly
