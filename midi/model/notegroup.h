#pragma once
// A performance group (ornament, articulation, dynamics, swing style): it renders events into
// the MIDI measures it is registered with. The MIDI model keeps the two-way registration; the
// kinds of groups and what they render belong to the performance side.
#include <cstdint>
#include <vector>

#include "score/midiobject.h"

class CMidiMeasure;
class CMidiNote;
class CMidiTrackEvent;

class CMidiNoteGroup : public CMidiObject {
public:
    explicit CMidiNoteGroup(std::int32_t id = -1) : CMidiObject(id) {}
    // Leaves every measure it is registered with.
    ~CMidiNoteGroup() override;

    // The rendering rank (the first key of the group order) and the start tick (the second).
    virtual std::int32_t GetRank() const = 0;
    virtual std::int32_t GetStartTick() const = 0;
    // The kind of group (precedence classes of the notes' group lists).
    virtual int GetKind() const { return 0; }
    // Renders the group into MEASURE (adds, moves or lengthens events).
    virtual void Render(CMidiMeasure& measure) = 0;
    // Re-applies the group to MEASURE after a change.
    virtual void Reapply(CMidiMeasure& measure) {}
    // Style groups: the per-measure preparation and finishing step around rendering.
    virtual void PrepareMeasure(CMidiMeasure& measure) {}
    virtual void FinishMeasure(CMidiMeasure& measure) {}
    // Forgets an event that it added (the event is being destroyed).
    virtual void ForgetEvent(CMidiTrackEvent* event) {}
    // A note joined or left the group (the note keeps its own list).
    virtual void AddNote(CMidiNote* note) {}
    virtual void RemoveNote(CMidiNote* note) {}
    // Registers again with the measures of its notes.
    virtual void Reregister() {}
    // Marks the measures of its notes changed.
    virtual void RemarkMeasures();

    // False when MEASURE is already listed; else lists it (kept in measure order) and lets the
    // measure list the group.
    bool AddMeasure(CMidiMeasure* measure);
    // When MEASURE is listed: unlists it, lets the measure drop the group, true; else false.
    bool RemoveMeasure(CMidiMeasure* measure);
    const std::vector<CMidiMeasure*>& GetMeasures() const { return measures_; }

    // Reference counting of shared style groups: Release destroys the group at 0 or below.
    void AddRef() { ++references_; }
    void Release();
    int GetReferenceCount() const { return references_; }
    // Stores GROUP (or null) in a style slot: the former group loses its reference, the new one
    // gains one.
    static void Assign(CMidiNoteGroup*& slot, CMidiNoteGroup* group);

private:
    std::vector<CMidiMeasure*> measures_;
    int references_ = 0;
};
