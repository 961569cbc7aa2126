#pragma once
// The groups of a chord's articulation block: accents, staccato and tenuto, mordents, the
// one-note tremolo and the turn.
#include <cstdint>
#include <vector>

#include "midi/performance/groups.h"

class CStemChunk;

// A group made from a stem's articulation block; its members are the MIDI notes of the stem's
// heads, in head order.
class CMidiArticulationGroup : public CMidiPerformanceGroup {
public:
    CMidiArticulationGroup(int kind, CStemChunk* stem);
    ~CMidiArticulationGroup() override;

    CStemChunk* GetStem() const { return stem_; }
    // Moves the group to STEM: it leaves the old stem's measure, all members go and the MIDI
    // notes of the new stem's heads join.
    virtual void SetStem(CStemChunk* stem);

    // The chord's heads changed (or the block was set again): the members are collected anew.
    void CollectNotes(ly::IDurationChunk& chord) override;
    std::int32_t GetStartTick() const override;
    void CollectMeasures(std::vector<CMidiMeasure*>& out) const override;
    void UpdateMeasures() override;
    bool AddMember(CMidiNote* note) override;
    bool RemoveMember(CMidiNote* note) override;

protected:
    bool KeepsMembersSorted() const override { return false; }
    // The MIDI note of the stem's last head when it lies in MEASURE, belongs to the group and may
    // be changed by it; else null.
    CMidiNote* LastHeadNoteIn(const CMidiMeasure& measure) const;

private:
    CStemChunk* stem_ = nullptr;
};

// An articulation group that adds notes.
class CMidiArticulationNoteAddingGroup : public CMidiArticulationGroup {
public:
    CMidiArticulationNoteAddingGroup(int kind, CStemChunk* stem)
        : CMidiArticulationGroup(kind, stem), added_(*this) {}
    ~CMidiArticulationNoteAddingGroup() override { added_.DropAll(); }
    void OnEventRemoved(CMidiTrackEvent* event) override { added_.OnEventRemoved(event); }
    ly::AddedEvents& Added() { return added_; }

    // Moving to another stem drops the notes added for the old one.
    void SetStem(CStemChunk* stem) override;

protected:
    // The next added note: a copy of SOURCE sounding KEY from absolute TICK for D ticks, linked
    // after PREVIOUS in the second chain.
    CMidiNote* AddNoteAfter(CMidiNote& previous, const CMidiNote& source, std::int32_t key, std::int64_t tick,
                            std::int32_t d);
    // The measures the added notes may lie in.
    std::vector<CMidiMeasure*> Covered() const;

    ly::AddedEvents added_;
};

// Kinds 3 (sforzato), 4 (sforzando), 5 (soft accent), 6 (accent): louder note-ons.
class CMidiAccent final : public CMidiArticulationGroup {
public:
    CMidiAccent(int kind, CStemChunk* stem) : CMidiArticulationGroup(kind, stem) {}
    void Render(CMidiMeasure& measure) override;
};

// Kinds 7 (staccato) and 8 (tenuto): shorter or longer notes.
class CMidiStaccatoTenuto final : public CMidiArticulationNoteAddingGroup {
public:
    CMidiStaccatoTenuto(int kind, CStemChunk* stem) : CMidiArticulationNoteAddingGroup(kind, stem) {}
    void Render(CMidiMeasure& measure) override;
    bool RemoveMember(CMidiNote* note) override;
};

// Kinds 13 (upper auxiliary) and 14 (lower auxiliary): main, auxiliary, main.
class CMidiMordent final : public CMidiArticulationNoteAddingGroup {
public:
    CMidiMordent(int kind, CStemChunk* stem) : CMidiArticulationNoteAddingGroup(kind, stem) {}
    void Render(CMidiMeasure& measure) override;
};

// Kind 15: the note repeated in strokes.
class CMidiTremolo final : public CMidiArticulationNoteAddingGroup {
public:
    CMidiTremolo(CStemChunk* stem, int strokes)
        : CMidiArticulationNoteAddingGroup(kGroupTremolo, stem), strokes_(strokes) {}
    void Render(CMidiMeasure& measure) override;

private:
    int strokes_;
};

// Kind 17: main, lower, main, upper, main.
class CMidiTurn final : public CMidiArticulationNoteAddingGroup {
public:
    explicit CMidiTurn(CStemChunk* stem) : CMidiArticulationNoteAddingGroup(kGroupTurn, stem) {}
    void Render(CMidiMeasure& measure) override;
};
