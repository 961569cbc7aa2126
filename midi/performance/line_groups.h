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

private:
    CArpeggioChunk* chunk_;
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
    CLongTremoloChunkData* data_;
};
