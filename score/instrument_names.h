#pragma once
// Display names of MIDI programs and drum sounds in the program's name lists.
#include <string>

// Name lists: 0 General MIDI, 1 MT32, 2 Roland GS, 3 Yamaha XG, 4 numeric, 5 custom; 6 no drums,
// 7 General MIDI drums, 8 Roland GS drums, 9 Yamaha XG drums, 10 numeric, 11 custom drums.
// The name of value N in LIST, or " - N+1 - " when the list has no name for it.
// List 5 gives the custom instrument name N as it is, also when empty.
std::string FormatInstrumentName(unsigned n, int list);
// As FormatInstrumentName; list 11 gives the custom drum name N as it is.
std::string GetInstrumentListName(unsigned n, int list);

// The custom names (lists 5 and 11): 128 instrument and 128 drum names shared by the whole program.
// Until a custom name file sets them they are the General MIDI names (ResetCustomNames).
void SetCustomInstrumentName(unsigned n, const std::string& name);
void SetCustomDrumName(unsigned n, const std::string& name);
// Instrument name n := the General MIDI name of n, drum name n := the General MIDI drum name of n.
void ResetCustomNames();
