#include "midi/performance/line_groups.h"

#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "symbols/arcs.h"
#include "symbols/arpeggio.h"
#include "symbols/glissando.h"
#include "symbols/tremolo.h"
#include "symbols/trill.h"

void CMidiSlur::Render(CMidiMeasure&) {}

bool CMidiSlur::RemoveMember(CMidiNote* note) { return CMidiNoteGroup::RemoveMember(note); }

void CMidiArpeggio::Render(CMidiMeasure&) {}

void CMidiArpeggio::ReapplyToMeasure(CMidiMeasure& measure) { CMidiNoteGroup::ReapplyToMeasure(measure); }

void CMidiGlissando::Render(CMidiMeasure&) {}

void CMidiGlissando::ReapplyToMeasure(CMidiMeasure& measure) { CMidiNoteGroup::ReapplyToMeasure(measure); }

bool CMidiGlissando::RemoveMember(CMidiNote* note) { return CMidiNoteGroup::RemoveMember(note); }

std::int32_t CMidiGlissando::GetStartTick() const { return CMidiNoteGroup::GetStartTick(); }

void CMidiTrill::Render(CMidiMeasure&) {}

void CMidiAltTremolo::Render(CMidiMeasure&) {}

void CMidiAltTremolo::ReapplyToMeasure(CMidiMeasure& measure) { CMidiNoteGroup::ReapplyToMeasure(measure); }

bool CMidiAltTremolo::RemoveMember(CMidiNote* note) { return CMidiNoteGroup::RemoveMember(note); }
