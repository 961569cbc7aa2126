#pragma once
// Display names of MIDI programs and drum sounds in the program's name lists.
#include <string>

// Name lists: 0 General MIDI, 1 MT32, 2 Roland GS, 3 Yamaha XG, 4 numeric, 5 custom; 6 no drums,
// 7 General MIDI drums, 8 Roland GS drums, 9 Yamaha XG drums, 10 numeric, 11 custom drums.
// The name of value N in LIST, or " - N+1 - " when the list has no name for it.
std::string FormatInstrumentName(unsigned n, int list);
