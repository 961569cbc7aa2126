#pragma once
// The in-place edit of one event field: it lets through only the field's characters (a refused
// character beeps), Enter confirms the text to its owner, Escape shows the event's value again,
// the arrow and page keys move the grid's caret, and the keys typed here never reach the
// program's shortcuts.
#include "platform/controls.h"

class CMidiParam;

class CMidiParamEdit : public CEdit {
    DECLARE_DYNAMIC(CMidiParamEdit)
public:
    explicit CMidiParamEdit(CMidiParam* field) : m_pField(field) {}
    ~CMidiParamEdit() override;

    CMidiParam* GetField() const { return m_pField; }
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnChar(UINT ch, UINT repeat, UINT flags) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    // The field refused the text when the focus left for NEWFOCUS.
    void OnLeave(HWND newFocus);

    CMidiParam* m_pField;
};
