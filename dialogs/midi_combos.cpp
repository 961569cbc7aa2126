/*
 * Fills combo boxes whose rows carry their meaning as item data, a port number or a key, so
 * callers can read a choice without parsing its label. Rows are appended to what the combo already
 * holds.
 */
#include "dialogs/midi_combos.h"

#include <string>

#include "midi/model/midinote.h"
#include "midi/performance/ports.h"
#include "platform/stringtable.h"
#include "score/instrument_names.h"

namespace {
constexpr UINT kAllDevicesText = 24658;

// Each step clears the lowest set bit, so the loop runs once per set bit: 1011 goes to 1010, 1000,
// 0 and gives 3.
int BitCount(DWORD mask) {
    int n = 0;
    for (; mask; mask &= mask - 1) ++n;
    return n;
}
}  // namespace

void FillMidiPortCombo(const CMidiPortManager* manager, DWORD mask, CComboBox* combo, int labelKind,
                       bool addAll) {
    // A null manager counts as one without ports.
    FillMidiPortCombo(manager ? manager->GetOutputPorts() : MidiOutPortList(), mask, combo, labelKind,
                      addAll);
}

void FillMidiPortCombo(const std::vector<CMidiOutPort>& ports, DWORD mask, CComboBox* combo, int labelKind,
                       bool addAll) {
    if (!combo) return;
    if (addAll && BitCount(mask) > 1) {
        CString all;
        AfxLoadString(kAllDevicesText, all);
        const int at = combo->AddString(all.c_str());
        if (at >= 0) combo->SetItemData(at, static_cast<DWORD_PTR>(-1));
    }
    for (const CMidiOutPort& port : ports) {
        const int number = port.GetPortNumber();
        // The range test must come first, as shifting a 32-bit mask by 32 or more is undefined.
        // Port 5 needs bit 0x20.
        if (number < 0 || number > 31 || !(mask & (DWORD{1} << number))) continue;
        std::string label;
        if (labelKind == kPortLabelNumber)
            label = std::to_string(number);
        else if (labelKind == kPortLabelLetter)
            label = std::string(1, static_cast<char>('A' + number));
        else
            label = port.GetName();
        const int at = combo->AddString(label.c_str());
        if (at >= 0) combo->SetItemData(at, static_cast<DWORD_PTR>(number));
    }
    combo->SetCurSel(0);
}

void FillInstrumentNameCombo(CComboBox* combo, bool drums, int list) {
    if (!combo) return;
    // The descending order is relied on: the metronome dialog selects a key by row 127 - key.
    for (int key = 127; key >= 0; --key) {
        const std::string name =
            drums ? GetInstrumentListName(static_cast<unsigned>(key), list) : FormatNoteName(key);
        const int at = combo->AddString(name.c_str());
        if (at >= 0) combo->SetItemData(at, static_cast<DWORD_PTR>(key));
    }
    combo->SetCurSel(0);
}
