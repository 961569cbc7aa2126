#pragma once
// The in-place colour list of a channel (or a score's voice) field; it confirms as
// CMidiParamCombo does.
#include "midi/views/color_combo.h"

class CMidiParam;

class CMidiColorParamCombo : public CColorCombo {
    DECLARE_DYNAMIC(CMidiColorParamCombo)
public:
    explicit CMidiColorParamCombo(CMidiParam* field) : m_pField(field) {}

    CMidiParam* GetField() const { return m_pField; }
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    CMidiParam* m_pField;
};
