#include "midi/performance/tempo_groups.h"

#include "midi/model/metaevents.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "symbols/duration.h"
#include "symbols/dynamics_lines.h"
#include "symbols/tempo_lines.h"

CMidiFermata::CMidiFermata(CDurationChunk* chunk) : CMidiPerformanceGroup(kGroupFermata), chunk_(chunk) {}

CMidiFermata::~CMidiFermata() { RemoveAddedEvents(); }

void CMidiFermata::CollectNotes(ly::IDurationChunk& chord) {
    RemoveAllMembers();
    CMidiPerformanceGroup::CollectNotes(chord);
}

void CMidiFermata::RemoveAddedEvents() {}

void CMidiFermata::Render(CMidiMeasure&) {}

void CMidiFermata::ReapplyToMeasure(CMidiMeasure& measure) { CMidiNoteGroup::ReapplyToMeasure(measure); }

std::int32_t CMidiFermata::GetStartTick() const { return CMidiNoteGroup::GetStartTick(); }

void CMidiFermata::CollectMeasures(std::vector<CMidiMeasure*>& out) const {
    CMidiNoteGroup::CollectMeasures(out);
}

void CMidiFermata::OnEventRemoved(CMidiTrackEvent* event) {
    if (removing_) return;
    if (event == start_) start_ = nullptr;
    if (event == end_) end_ = nullptr;
}

void CMidiAccelerando::Render(CMidiMeasure&) {}

void CMidiAccelerando::CollectMeasures(std::vector<CMidiMeasure*>& out) const {
    CMidiNoteGroup::CollectMeasures(out);
}

void CMidiCrescendo::Render(CMidiMeasure&) {}
