#pragma once
// The groups of the spanning symbols that change notes: the slur, the arpeggio, the glissando,
// the trill and the two-note tremolo.
#include <cstdint>
#include <vector>

#include "midi/performance/groups.h"

class CArpeggioChunk;
class CGlissChunkData;
class CLongTremoloChunkData;
class CSlurChunkData;
class CTrillChunkData;

// Kind 9: legato lengths under a slur, never past its last note.
class CMidiSlur final : public CMidiNormalNoteAddingGroup {
public:
    explicit CMidiSlur(CSlurChunkData* data) : CMidiNormalNoteAddingGroup(kGroupSlur), data_(data) {}
    ~CMidiSlur() override { added_.DropAll(); }
    void Render(CMidiMeasure& measure) override;
    // The note leaves; so do the notes the slur added in its measure.
    bool RemoveMember(CMidiNote* note) override;

private:
    CSlurChunkData* data_;
};

// Kind 10: the starts of a chord spread over its linked arpeggios.
class CMidiArpeggio final : public CMidiPerformanceGroup {
public:
    explicit CMidiArpeggio(CArpeggioChunk* chunk) : CMidiPerformanceGroup(kGroupArpeggio), chunk_(chunk) {}
    void Render(CMidiMeasure& measure) override;
    void ReapplyToMeasure(CMidiMeasure& measure) override;
    using CMidiPerformanceGroup::ReapplyToMeasure;
    // The group of the first mark of a chain holds the notes of every mark in it; the others hold
    // none. So a head does not join one by one: Rebuild collects the whole chain.
    void AddNote(ly::INoteChunk&) override {}
    // The members leave and their measures play them again.
    void ReleaseAll() override;
    // The first mark's group takes the covered notes of the whole chain.
    void Rebuild() override;
    bool RemoveMember(CMidiNote* note) override;

private:
    // A member as the last rendering found it (start and end) and the start it gave it.
    struct Placed {
        const CMidiNote* note;
        std::int64_t start, end, placed;
    };

    // Takes the covered notes of every mark from FIRST down the chain.
    void CollectChain(CArpeggioChunk& first);

    CArpeggioChunk* chunk_;
    // The chord spans the measures of several staves, each rendered on its own: a member of
    // another measure that still starts where the last rendering put it counts with the times it
    // had before.
    std::vector<Placed> placed_;
};

// Kind 11: the chromatic notes between a start and an end note.
class CMidiGlissando final : public CMidiNormalNoteAddingGroup {
public:
    explicit CMidiGlissando(CGlissChunkData* data)
        : CMidiNormalNoteAddingGroup(kGroupGlissando), data_(data) {}
    ~CMidiGlissando() override { added_.DropAll(); }
    void Render(CMidiMeasure& measure) override;
    void ReapplyToMeasure(CMidiMeasure& measure) override;
    using CMidiPerformanceGroup::ReapplyToMeasure;
    bool RemoveMember(CMidiNote* note) override;
    std::int32_t GetStartTick() const override;

private:
    // The MIDI notes of the start and the end note (null without one).
    CMidiNote* StartNote() const;
    CMidiNote* EndNote() const;

    CGlissChunkData* data_;
};

// Kind 12: main and upper note alternating.
class CMidiTrill final : public CMidiNormalNoteAddingGroup {
public:
    explicit CMidiTrill(CTrillChunkData* data) : CMidiNormalNoteAddingGroup(kGroupTrill), data_(data) {}
    ~CMidiTrill() override { added_.DropAll(); }
    void Render(CMidiMeasure& measure) override;

private:
    CTrillChunkData* data_;
};

// Kind 16: two notes alternating.
class CMidiAltTremolo final : public CMidiNormalNoteAddingGroup {
public:
    explicit CMidiAltTremolo(CLongTremoloChunkData* data)
        : CMidiNormalNoteAddingGroup(kGroupAltTremolo), data_(data) {}
    ~CMidiAltTremolo() override { added_.DropAll(); }
    void Render(CMidiMeasure& measure) override;
    void ReapplyToMeasure(CMidiMeasure& measure) override;
    using CMidiPerformanceGroup::ReapplyToMeasure;
    bool RemoveMember(CMidiNote* note) override;

private:
    // The MIDI note of the last head of the tremolo's first (second) chord.
    CMidiNote* ChordNote(bool second) const;

    CLongTremoloChunkData* data_;
};
