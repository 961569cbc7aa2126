#include "midi/performance/articulation_groups.h"

#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "symbols/stem.h"

CMidiArticulationGroup::CMidiArticulationGroup(int kind, CStemChunk* stem)
    : CMidiPerformanceGroup(kind), stem_(stem) {}

CMidiArticulationGroup::~CMidiArticulationGroup() { stem_ = nullptr; }

void CMidiArticulationGroup::SetStem(CStemChunk* stem) { stem_ = stem; }

void CMidiArticulationGroup::CollectNotes(ly::IDurationChunk& chord) {
    CMidiPerformanceGroup::CollectNotes(chord);
}

std::int32_t CMidiArticulationGroup::GetStartTick() const { return CMidiNoteGroup::GetStartTick(); }

void CMidiArticulationGroup::CollectMeasures(std::vector<CMidiMeasure*>& out) const {
    CMidiNoteGroup::CollectMeasures(out);
}

void CMidiArticulationGroup::UpdateMeasures() { CMidiNoteGroup::UpdateMeasures(); }

bool CMidiArticulationGroup::AddMember(CMidiNote* note) { return CMidiNoteGroup::AddMember(note); }

bool CMidiArticulationGroup::RemoveMember(CMidiNote* note) { return CMidiNoteGroup::RemoveMember(note); }

void CMidiAccent::Render(CMidiMeasure&) {}

void CMidiStaccatoTenuto::Render(CMidiMeasure&) {}

bool CMidiStaccatoTenuto::RemoveMember(CMidiNote* note) { return CMidiArticulationGroup::RemoveMember(note); }

void CMidiMordent::Render(CMidiMeasure&) {}

void CMidiMordent::SetStem(CStemChunk* stem) { CMidiArticulationGroup::SetStem(stem); }

void CMidiTremolo::Render(CMidiMeasure&) {}

void CMidiTremolo::SetStem(CStemChunk* stem) { CMidiArticulationGroup::SetStem(stem); }

void CMidiTurn::Render(CMidiMeasure&) {}

void CMidiTurn::SetStem(CStemChunk* stem) { CMidiArticulationGroup::SetStem(stem); }
