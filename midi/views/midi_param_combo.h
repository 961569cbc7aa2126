#pragma once
// The in-place drop-down list of one event field (a key, a controller, a signature): picking an
// entry confirms it to the owner at once, Enter confirms the entry shown, Escape shows the
// event's value again.
#include "platform/controls.h"

class CMidiParam;

class CMidiParamCombo : public CComboBox {
    DECLARE_DYNAMIC(CMidiParamCombo)
public:
    explicit CMidiParamCombo(CMidiParam* field) : m_pField(field) {}
    ~CMidiParamCombo() override;

    CMidiParam* GetField() const { return m_pField; }
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    CMidiParam* m_pField;
};
