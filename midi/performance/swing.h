#pragma once
// Style groups: installed on the whole MIDI document and applied to every measure of every
// track before the measure's own groups. Swing plays beamed eighth pairs long-short.
#include <cstdint>
#include <vector>

#include "midi/performance/groups.h"

class CMidi;

class CMidiStyle : public CMidiNormalEventAddingGroup {
public:
    explicit CMidiStyle(int kind) : CMidiNormalEventAddingGroup(kind) {}
};

// Kind 18, object id 0.
class CStyleSwing final : public CMidiStyle {
public:
    CStyleSwing();
    void ApplyBefore(CMidiMeasure& measure) override;
    void ApplyAfter(CMidiMeasure& measure) override {}
    void Render(CMidiMeasure& measure) override {}
    void ReapplyToMeasure(CMidiMeasure& measure) override;
    using CMidiPerformanceGroup::ReapplyToMeasure;
    // The notes it changed, in member order.
    const std::vector<CMidiNote*>& GetChangedNotes() const { return changed_; }

private:
    std::vector<CMidiNote*> changed_;
};
