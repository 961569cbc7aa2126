/*
 * Carries the settings of a MIDI part into a dialog and back out again. The constructor copies the
 * part's values into members, OnInitDialog shows them, and ReadBack checks the controls before
 * storing them in the members again. The base class holds the tempo, time and key values, so each
 * override also calls its base version. Nothing is written to the part here; the caller collects
 * the result through GetValues.
 */
#include "midi/views/midi_file_dialog.h"

#include "midi/model/metaevents.h"
#include "midi/model/midi.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midipart.h"
#include "midi/views/midi_view_hooks.h"
#include "platform/controls.h"
#include "platform/interaction.h"
#include "score/score.h"

namespace {

constexpr const char* kTimeBases[] = {"48",  "72",  "96",  "120", "144", "168",
                                      "192", "216", "240", "360", "384", "480"};
// The position in this list is the number kept in m_nInstrumentSystem, so the order matters: index
// 1 is "MT - 32".
constexpr const char* kSystems[] = {"General Midi", "MT - 32", "Numeric", ""};

}  // namespace

CMidiFileDialog::CMidiFileDialog(CMidiPart& part, CMidiTrack* track, CWnd* parent)
    : CMidiSignatureDialog(kTemplate, parent, "key of C") {
    CMidi* midi = part.GetMidi();
    if (midi) {
        m_strTimeBase = std::to_string(midi->GetTicksPerQuarter());
        if (const CMidiTempo* tempo = FindMidiTempoAt(*midi, 0)) m_nTempo = tempo->GetBpm();
        if (const CScore* score = midi->GetScore()) m_nInstrumentSystem = score->GetInstrumentSystem();
    }
    if (CMidiSystem* first = part.GetFirstSystem()) {
        m_nNumerator = first->GetNumerator();
        m_nDenominator = first->GetDenominator();
        // Without a track, or when the track has no measure in the first system, any key signature
        // of that system is taken; with no key event at all both values become 0.
        const CMidiMeasure* measure = track ? first->GetMeasure(track) : nullptr;
        const CMidiMetaKeySignature* key =
            measure ? measure->GetKeySignatureEvent(true) : first->GetAnyKeySignatureEvent();
        m_nKeySharps = key ? key->GetKey() : 0;
        m_nMode = key ? key->GetMode() : 0;
    }
}

BOOL CMidiFileDialog::OnInitDialog() {
    CMidiSignatureDialog::OnInitDialog();
    if (auto* bases = static_cast<CComboBox*>(GetDlgItem(kTimeBase))) {
        for (const char* text : kTimeBases) bases->AddString(text);
        // Set as text, not as a list selection, so that a time base missing from the list, such as
        // 1024, still shows.
        bases->SetWindowText(m_strTimeBase.c_str());
    }
    if (auto* systems = static_cast<CComboBox*>(GetDlgItem(kInstrumentSystem))) {
        for (const char* text : kSystems) systems->AddString(text);
        systems->SetCurSel(m_nInstrumentSystem);
    }
    return TRUE;
}

bool CMidiFileDialog::ReadBack() {
    CString text;
    GetDlgItemText(kTimeBase, text);
    // Zero marks text that is no usable time base. This is tested before the base class reads its
    // fields, and the whole text is selected for retyping.
    if (ParseMidiTimeBase(text) == 0) {
        ::MessageBeep(MB_ICONEXCLAMATION);
        if (auto* bases = static_cast<CComboBox*>(GetDlgItem(kTimeBase))) {
            bases->SetFocus();
            bases->SetEditSel(0, -1);
        }
        return false;
    }
    if (!CMidiSignatureDialog::ReadBack()) return false;
    m_strTimeBase = text;
    // GetCurSel is negative while nothing is selected; the earlier number then stays.
    if (auto* systems = static_cast<CComboBox*>(GetDlgItem(kInstrumentSystem));
        systems && systems->GetCurSel() >= 0)
        m_nInstrumentSystem = systems->GetCurSel();
    return true;
}

std::int32_t CMidiFileDialog::GetTimeBase() const { return ParseMidiTimeBase(m_strTimeBase); }

void CMidiFileDialog::GetValues(MidiFileSettings& values) const {
    CMidiSignatureDialog::GetValues(values);
    values.timeBase = m_strTimeBase;
    values.instrumentSystem = m_nInstrumentSystem;
}
