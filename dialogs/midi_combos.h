#pragma once
// Filling the drop-down lists of MIDI output ports and of keys named as notes or drum sounds.
#include "platform/controls.h"

#include <vector>

class CMidiOutPort;
class CMidiPortManager;

// Port label kinds.
inline constexpr int kPortLabelNumber = 0;  // "%d"
inline constexpr int kPortLabelLetter = 1;  // 'A' + port number
inline constexpr int kPortLabelName = 2;    // the device's name

// Adds the output ports of MANAGER whose bit is in MASK (bit n: port n), labelled by LABELKIND,
// item data = port number; first "All devices" (item data -1) when ADDALL and MASK has more than
// one bit. Selects entry 0.
void FillMidiPortCombo(const CMidiPortManager* manager, DWORD mask, CComboBox* combo, int labelKind,
                       bool addAll);
// The same over the port table PORTS.
void FillMidiPortCombo(const std::vector<CMidiOutPort>& ports, DWORD mask, CComboBox* combo, int labelKind,
                       bool addAll);

// Adds 128 entries for keys 127 down to 0 (item data = key), named from name list LIST when
// DRUMS, else by note name, and selects entry 0. The combo is not emptied first.
void FillInstrumentNameCombo(CComboBox* combo, bool drums, int list);
