/*
 * Fills the tempo, time signature and key controls from the public members and reads them back on
 * OK. List positions stand for values: numerator less 1, the power of two of the denominator, and
 * sharps plus 7. ShowTempo is the common path for a new tempo from opening, the scroll bar or
 * leaving the edit, and keeps member, bar and text equal. ReadBack checks the text once more, as
 * typing alone does not change m_nTempo.
 */
#include "midi/views/midi_signature_dialog.h"

#include <algorithm>
#include <climits>

#include "midi/model/metaevents.h"
#include "midi/model/midi.h"
#include "midi/model/midimeasure.h"
#include "midi/model/miditrack.h"
#include "midi/views/midi_edit_field.h"
#include "midi/views/midi_view_hooks.h"
#include "platform/controls.h"
#include "platform/interaction.h"

namespace {

// The starting range of the scroll bar, not a limit on the tempo; ShowTempo widens it when needed.
constexpr int kTempoLow = 20;
constexpr int kTempoHigh = 300;
// The order matters: ReadBack computes the denominator as 1 shifted by the list index, so index 3
// must be 8.
constexpr int kDenominators[] = {1, 2, 4, 8, 16, 32, 64};

// For example, -1 gives "1 flat" and 3 gives "3 sharps".
std::string KeyText(int sharps, const std::string& noKey) {
    if (sharps == 0) return noKey;
    const int n = sharps < 0 ? -sharps : sharps;
    return std::to_string(n) + (sharps < 0 ? (n == 1 ? " flat" : " flats") : (n == 1 ? " sharp" : " sharps"));
}

}  // namespace

const CMidiTempo* FindMidiTempoAt(const CMidi& midi, std::int32_t tick) {
    // Asking one tick later takes in a tempo event lying at TICK itself; the test keeps the
    // addition from overflowing. At INT_MAX, or when nothing is found, the first tempo event of
    // the first track serves.
    if (tick < INT_MAX)
        if (const auto* tempo = dynamic_cast<const CMidiTempo*>(midi.FindTempoAt(tick + 1))) return tempo;
    const CMidiTrack* first = midi.GetFirstTrack();
    return first ? dynamic_cast<const CMidiTempo*>(first->FindNextOfKind(nullptr, kStatusMeta, kMetaTempo))
                 : nullptr;
}

CMidiSignatureDialog::CMidiSignatureDialog(UINT templateId, CWnd* parent, const char* noKeyText)
    : CDialog(templateId, parent), m_noKeyText(noKeyText) {
    MapControl(EN_SETFOCUS, kTempoEdit, [this] {
        if (auto* edit = static_cast<CEdit*>(GetDlgItem(kTempoEdit))) edit->SetSel(0, -1);
    });
    MapControl(EN_CHANGE, kTempoEdit, [this] { OnTempoChange(); });
    MapControl(EN_KILLFOCUS, kTempoEdit, [this] { OnTempoLeave(); });
}

BOOL CMidiSignatureDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    if (auto* numerators = static_cast<CComboBox*>(GetDlgItem(kNumerator))) {
        numerators->ResetContent();
        for (int n = 1; n <= 32; ++n) numerators->AddString(std::to_string(n).c_str());
        // A value outside the list, such as -1, leaves the list without a choice, which ReadBack
        // takes as no change.
        numerators->SetCurSel(m_nNumerator >= 1 && m_nNumerator <= 32 ? m_nNumerator - 1 : -1);
    }
    if (auto* denominators = static_cast<CComboBox*>(GetDlgItem(kDenominator))) {
        denominators->ResetContent();
        int chosen = -1;
        for (int i = 0; i < 7; ++i) {
            denominators->AddString(std::to_string(kDenominators[i]).c_str());
            if (kDenominators[i] == m_nDenominator) chosen = i;
        }
        denominators->SetCurSel(chosen);
    }
    if (auto* keys = static_cast<CComboBox*>(GetDlgItem(kKey))) {
        keys->ResetContent();
        for (int sharps = -7; sharps <= 7; ++sharps) keys->AddString(KeyText(sharps, m_noKeyText).c_str());
        // Three flats, -3, is index 4; kNoKey falls outside the range and selects nothing.
        keys->SetCurSel(m_nKeySharps >= -7 && m_nKeySharps <= 7 ? m_nKeySharps + 7 : -1);
    }
    CheckRadioButton(kMajor, kMajor + 1, m_nMode == 1 ? kMajor + 1 : kMajor);
    // The range is set before ShowTempo, which may widen it and places the thumb.
    if (auto* bar = static_cast<CScrollBar*>(GetDlgItem(kTempoBar)))
        bar->SetScrollRange(kTempoLow, kTempoHigh);
    // A piece without a tempo event plays at 120.
    ShowTempo(m_nTempo > 0 ? m_nTempo : kDefaultTempo);
    return TRUE;
}

void CMidiSignatureDialog::ShowTempo(std::int32_t tempo) {
    if (tempo <= 0) tempo = 1;
    m_nTempo = tempo;
    if (auto* bar = static_cast<CScrollBar*>(GetDlgItem(kTempoBar))) {
        int low = kTempoLow, high = kTempoHigh;
        bar->GetScrollRange(&low, &high);
        // A position outside the range could not be shown: 400 makes it 20 to 400, and 10 makes it
        // 10 to 300. It is not narrowed again while the dialog is open.
        if (tempo < low || tempo > high) bar->SetScrollRange(std::min(low, tempo), std::max(high, tempo));
        bar->SetScrollPos(tempo);
    }
    m_tempoField.Show(static_cast<CEdit*>(GetDlgItem(kTempoEdit)), std::to_string(tempo));
}

void CMidiSignatureDialog::OnTempoChange() {
    auto* edit = static_cast<CEdit*>(GetDlgItem(kTempoEdit));
    const std::string text = MidiEditField::Text(edit);
    // An empty field is normal in the middle of typing, so it is neither accepted nor refused
    // here; leaving the field or OK refuses it.
    if (text.empty()) return;
    if (IsPositiveDigits(text))
        m_tempoField.Accept(edit);
    else
        m_tempoField.Refuse(edit);
}

void CMidiSignatureDialog::OnTempoLeave() {
    auto* edit = static_cast<CEdit*>(GetDlgItem(kTempoEdit));
    const std::string text = MidiEditField::Text(edit);
    // Looser than ReadBack: the text need only begin with a digit, and ShowTempo then rewrites it
    // from the number read.
    if (text.empty() || text[0] < '0' || text[0] > '9' || LeadingNumber(text) < kMinTempo) {
        m_tempoField.Refuse(edit);
        return;
    }
    ShowTempo(LeadingNumber(text));
}

void CMidiSignatureDialog::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
    if (!bar || bar->GetDlgCtrlID() != kTempoBar) {
        CDialog::OnHScroll(code, pos, bar);
        return;
    }
    int value = 0;
    // When the scroll code yields no target, the tempo stays as it is.
    if (!bar->TargetOf(code, pos, 1, 10, &value)) return;
    ShowTempo(value);
}

bool CMidiSignatureDialog::ReadBack() {
    const std::string text = MidiEditField::Text(static_cast<CEdit*>(GetDlgItem(kTempoEdit)));
    const std::int32_t tempo = LeadingNumber(text);
    // The tempo is checked before a member is written, so a refusal leaves the earlier values
    // whole. At 4 beats a quarter lasts 15,000,000 microseconds, which fits the three bytes of a
    // tempo event; at 3 it would be 20,000,000, above their limit of 16,777,215.
    if (text.empty() || !IsPositiveDigits(text) || tempo < kMinTempo) {
        m_tempoField.Refuse(static_cast<CEdit*>(GetDlgItem(kTempoEdit)));
        return false;
    }
    m_nTempo = tempo;
    // A list without a choice gives back what the dialog was opened with.
    if (auto* numerators = static_cast<CComboBox*>(GetDlgItem(kNumerator));
        numerators && numerators->GetCurSel() >= 0)
        m_nNumerator = numerators->GetCurSel() + 1;
    if (auto* denominators = static_cast<CComboBox*>(GetDlgItem(kDenominator));
        denominators && denominators->GetCurSel() >= 0)
        m_nDenominator = 1 << denominators->GetCurSel();
    if (auto* keys = static_cast<CComboBox*>(GetDlgItem(kKey)); keys && keys->GetCurSel() >= 0)
        m_nKeySharps = keys->GetCurSel() - 7;
    m_nMode = IsDlgButtonChecked(kMajor + 1) ? 1 : 0;
    return true;
}

void CMidiSignatureDialog::OnOK() {
    if (!ReadBack()) return;
    CDialog::OnOK();
}

// Unset values, -1 and kNoKey, are passed on unchanged, so the caller must recognise them before
// applying anything.
void CMidiSignatureDialog::GetValues(MidiSystemSettings& values) const {
    values.numerator = m_nNumerator;
    values.denominator = m_nDenominator;
    values.keySharps = m_nKeySharps;
    values.minor = m_nMode == 1;
    values.tempo = m_nTempo;
}
