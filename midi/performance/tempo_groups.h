#pragma once
// The groups that bend tempo and dynamics: the fermata of a chord or rest, the tempo line
// (accelerando) and the dynamics line or hairpin (crescendo).
#include <cstdint>
#include <vector>

#include "midi/performance/groups.h"

class CDurationChunk;
class CDynamicsChunkData;
class CMidiTempo;
class CTempoChunkData;

// Kind 1: a slower tempo for the chunk's duration and the tempo after it.
class CMidiFermata final : public CMidiPerformanceGroup {
public:
    explicit CMidiFermata(CDurationChunk* chunk);
    ~CMidiFermata() override;

    CDurationChunk* GetChunk() const { return chunk_; }
    // CHUNK takes the group (the same chunk again or another one); the members are collected.
    void CollectNotes(ly::IDurationChunk& chord) override;
    // Both tempo events are detached and forgotten.
    void RemoveAddedEvents();
    // The chunk's notes and measures are taken again (a rebuilt MIDI tree), then marked changed.
    void Invalidate() override;
    void Render(CMidiMeasure& measure) override;
    void ReapplyToMeasure(CMidiMeasure& measure) override;
    using CMidiPerformanceGroup::ReapplyToMeasure;
    std::int32_t GetStartTick() const override;
    void CollectMeasures(std::vector<CMidiMeasure*>& out) const override;
    void OnEventRemoved(CMidiTrackEvent* event) override;

private:
    // Where the fermata sounds: the chunk's MIDI measure, the first measure of its column and the
    // absolute ticks of the chunk's start and end there.
    struct Span {
        CMidiMeasure* own = nullptr;
        CMidiMeasure* conductor = nullptr;
        std::int32_t start = 0;
        std::int32_t end = 0;
    };
    // False when the chunk has no MIDI measure.
    bool GetSpan(Span& span) const;
    // The slower tempo in beats per minute; 0 when the fermata does not act.
    std::int32_t FermataBpm(const Span& span) const;
    // SLOT (one of the two tempo events) at TICK of the column's first measure with MICROSECONDS.
    void PlaceTempo(CMidiTempo*& slot, CMidiMeasure& conductor, std::int32_t tick, std::int32_t microseconds);
    void DropTempo(CMidiTempo*& slot);

    CDurationChunk* chunk_ = nullptr;
    CMidiTempo* start_ = nullptr;
    CMidiTempo* end_ = nullptr;
    bool removing_ = false;
};

// Kind 0: stepwise tempo events over a tempo line.
class CMidiAccelerando final : public CMidiNormalEventAddingGroup {
public:
    explicit CMidiAccelerando(CTempoChunkData* data)
        : CMidiNormalEventAddingGroup(kGroupAccelerando), data_(data) {}
    ~CMidiAccelerando() override { added_.DropAll(); }
    void Render(CMidiMeasure& measure) override;
    void CollectMeasures(std::vector<CMidiMeasure*>& out) const override;
    bool AddMember(CMidiNote* note) override;
    bool RemoveMember(CMidiNote* note) override;

private:
    CTempoChunkData* data_;
};

// Kind 2: note-on velocities interpolated over a dynamics line.
class CMidiCrescendo final : public CMidiPerformanceGroup {
public:
    explicit CMidiCrescendo(CDynamicsChunkData* data) : CMidiPerformanceGroup(kGroupCrescendo), data_(data) {}
    void Render(CMidiMeasure& measure) override;

private:
    CDynamicsChunkData* data_;
};
