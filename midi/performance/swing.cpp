#include "midi/performance/swing.h"

#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"

CStyleSwing::CStyleSwing() : CMidiStyle(kGroupSwing) { SetObjectId(0); }

void CStyleSwing::ApplyBefore(CMidiMeasure&) {}

void CStyleSwing::ReapplyToMeasure(CMidiMeasure& measure) { CMidiNoteGroup::ReapplyToMeasure(measure); }
