#pragma once
// Display names of MIDI programs and drum sounds in the program's name lists.
#include <cstdint>
#include <string>

// Name lists: 0 General MIDI, 1 MT32, 2 Roland GS, 3 Yamaha XG, 4 numeric, 5 custom; 6 no drums,
// 7 General MIDI drums, 8 Roland GS drums, 9 Yamaha XG drums, 10 numeric, 11 custom drums.
// The name of value N in LIST, or " - N+1 - " when the list has no name for it (a list outside
// 0..11 has none). Lists 5 and 11 give the custom name N as it is, also when empty.
std::string FormatInstrumentName(unsigned n, int list);
// The same.
std::string GetInstrumentListName(unsigned n, int list);
// The title of LIST ("General Midi" ... "Custom"); empty outside 0..11.
std::string GetInstrumentListTitle(int list);

// The custom names (lists 5 and 11): 128 instrument and 128 drum names shared by the whole program.
// Until a custom name file sets them they are the General MIDI names (ResetCustomNames).
void SetCustomInstrumentName(unsigned n, const std::string& name);
void SetCustomDrumName(unsigned n, const std::string& name);
// Instrument name n := the General MIDI name of n, drum name n := the General MIDI drum name of n.
void ResetCustomNames();

// Custom name files (".CIF"): sections "InstrumentNames" and "DrumNames", keys "0" to "127".
// The file of the last successful save or load is program setting 147.
inline constexpr std::int32_t kCustomNamesFileSetting = 147;
// Writes the names of INSTRUMENTLIST and DRUMLIST to PATH; false when the file cannot be written.
bool SaveCustomInstrumentNames(int instrumentList, int drumList, const std::string& path);
// The custom names become those of PATH (missing keys give empty names, blanks around a name
// are dropped); false, and nothing changes, when the file cannot be read.
bool LoadCustomInstrumentNames(const std::string& path);
// At start-up: the names of the file of setting 147, else the General MIDI names.
void LoadStartupCustomNames();
