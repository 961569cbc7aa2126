#include "midi/conversion/midi_conversion.h"

namespace {
CMidiConversion* g_current = nullptr;
}  // namespace

CMidiConversion::CMidiConversion(CMidi* midi) : midi_(midi) { g_current = this; }

CMidiConversion::~CMidiConversion() {
    if (g_current == this) g_current = nullptr;
}

CMidiConversion* CMidiConversion::Current() { return g_current; }

bool CMidiConversion::ConvertToScore(CScore&, CProgressJob*) { return false; }

bool ConvertMidiToScore(CMidiConversion& context, CScore& score) { return context.ConvertToScore(score); }

void InitMidiConversionTables() {}

void SplitFormat0ForConversion(CMidi&, bool) {}
