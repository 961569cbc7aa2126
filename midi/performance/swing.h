#pragma once
// Style groups: installed on the whole MIDI document and applied to every measure of every
// track before the measure's own groups. Swing plays beamed eighth pairs long-short.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "midi/performance/groups.h"

class CMidi;
class CStemChunk;

class CMidiStyle : public CMidiNormalEventAddingGroup {
public:
    explicit CMidiStyle(int kind) : CMidiNormalEventAddingGroup(kind) {}
};

// Kind 18, object id 0. The notes it changed know it through their group lists, so a note that
// goes away leaves the list by itself; the style is registered in no measure.
class CStyleSwing final : public CMidiStyle {
public:
    CStyleSwing();
    ~CStyleSwing() override;
    // Beamed eighth pairs of the measure (the first one possibly the last eighth of the previous
    // measure) play long-short, 2 : 1; tied notes stay straight, written values stay.
    void ApplyBefore(CMidiMeasure& measure) override;
    void ApplyAfter(CMidiMeasure& measure) override {}
    void Render(CMidiMeasure& measure) override {}
    // Also marks the neighbour measure a beamed pair may share with MEASURE.
    void ReapplyToMeasure(CMidiMeasure& measure) override;
    using CMidiPerformanceGroup::ReapplyToMeasure;
    bool RemoveMember(CMidiNote* note) override;
    // The notes it changed, in member order (column, then event order).
    std::vector<CMidiNote*> GetChangedNotes() const;

private:
    // Swings the pair FIRST, SECOND, found while MEASURE was walked.
    void SwingPair(const CStemChunk& first, const CStemChunk& second, const CMidiMeasure& measure);
    void Record(CMidiNote* note, const CMidiMeasure& measure);
    // The notes the last walk of MEASURE changed leave the list.
    void ForgetWalk(const CMidiMeasure& measure);

    // Each changed note with the measure whose walk changed it (a key, never followed), and
    // the notes of each walk.
    std::unordered_map<CMidiNote*, const CMidiMeasure*> walkOf_;
    std::unordered_map<const CMidiMeasure*, std::vector<CMidiNote*>> walks_;
};
