/*
 * Offers keys and notifications to the field's shared handlers first and lets the combo box treat
 * what they leave.
 */
#include "midi/views/midi_param_combo.h"

#include "midi/views/midi_param_editor.h"

IMPLEMENT_DYNAMIC(CMidiParamCombo, CComboBox)

CMidiParamCombo::~CMidiParamCombo() {
    if (m_hWnd) DestroyWindow();
}

BOOL CMidiParamCombo::PreTranslateMessage(MSG* msg) {
    if (m_pField && msg && HandleMidiParamComboKey(*this, *m_pField, *msg)) return TRUE;
    return CComboBox::PreTranslateMessage(msg);
}

BOOL CMidiParamCombo::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // FALSE skips the combo's own handling but still lets the parent window see the notification.
    if (m_pField && HandleMidiParamComboNotify(*this, *m_pField, message, wParam)) return FALSE;
    return CComboBox::OnChildNotify(message, wParam, lParam, result);
}
