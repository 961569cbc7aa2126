#pragma once
// A performance group (ornament, articulation, dynamics, tempo line, swing style): it renders
// events into the MIDI measures it is registered with. The MIDI model keeps the membership of
// notes and the two-way registration with measures; the kinds of groups and what they render
// belong to the performance side.
#include <cstdint>
#include <vector>

#include "score/midiobject.h"

class CMidiMeasure;
class CMidiNote;
class CMidiTrackEvent;

class CMidiNoteGroup : public CMidiObject {
public:
    // KIND fixes the order of rendering and the exclusion rule of the note-replacing ornaments.
    explicit CMidiNoteGroup(int kind, std::int32_t id = -1) : CMidiObject(id), kind_(kind) {}
    // Lets every member go and leaves every measure it is registered with.
    ~CMidiNoteGroup() override;

    int GetKind() const { return kind_; }
    // The first key of the group order.
    std::int32_t GetRank() const { return kind_; }
    // Absolute performed tick of the first member (0 without members); the second key.
    virtual std::int32_t GetStartTick() const;

    // ---- members: notes, kept in column order, then event order
    const std::vector<CMidiNote*>& GetMembers() const { return members_; }
    bool IsMember(const CMidiNote* note) const;
    // The note joins (its own group list first): false for a note without a measure or one that
    // is a member already. The group registers in the note's measure when it had no member there.
    virtual bool AddMember(CMidiNote* note);
    // The note leaves; the group leaves the note's measure when no other member lies in it (a
    // note without a measure: the whole registration is synchronised again).
    virtual bool RemoveMember(CMidiNote* note);
    void RemoveAllMembers();

    // ---- measures
    // The distinct measures of the members, in member order.
    virtual void CollectMeasures(std::vector<CMidiMeasure*>& out) const;
    // Leaves the registered measures that are not collected any more, then registers in every
    // collected one.
    virtual void UpdateMeasures();
    // Marks every measure of the members changed (without re-application).
    virtual void MarkMeasuresChanged();
    // MEASURE is re-applied: it is marked changed.
    virtual void ReapplyToMeasure(CMidiMeasure& measure);

    // Applies the group to its members in MEASURE.
    virtual void Render(CMidiMeasure& measure) = 0;
    // An event the group added is being destroyed from outside.
    virtual void OnEventRemoved(CMidiTrackEvent* event) {}
    // Style groups: the steps before and after a measure's groups render.
    virtual void ApplyBefore(CMidiMeasure& measure) {}
    virtual void ApplyAfter(CMidiMeasure& measure) {}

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

protected:
    // Whether a new member is put in order (else appended).
    virtual bool KeepsMembersSorted() const { return true; }
    // Whether another member than NOTE lies in MEASURE.
    bool HasOtherMemberIn(const CMidiMeasure* measure, const CMidiNote* note) const;
    // Leaves every registered measure that is not in KEEP.
    void UnregisterOthers(const std::vector<CMidiMeasure*>& keep);

private:
    int kind_;
    std::vector<CMidiNote*> members_;
    std::vector<CMidiMeasure*> measures_;
    int references_ = 0;
};
