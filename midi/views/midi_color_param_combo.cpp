/*
 * Hands keys and child notifications to the MIDI field's shared combo handlers first, then leaves
 * what they do not take to the colour combo; without a field the combo behaves plainly.
 */
#include "midi/views/midi_color_param_combo.h"

#include "midi/views/midi_param_editor.h"

IMPLEMENT_DYNAMIC(CMidiColorParamCombo, CColorCombo)

BOOL CMidiColorParamCombo::PreTranslateMessage(MSG* msg) {
    if (m_pField && msg && HandleMidiParamComboKey(*this, *m_pField, *msg)) return TRUE;
    return CColorCombo::PreTranslateMessage(msg);
}

BOOL CMidiColorParamCombo::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (m_pField && HandleMidiParamComboNotify(*this, *m_pField, message, wParam)) return FALSE;
    return CColorCombo::OnChildNotify(message, wParam, lParam, result);
}
