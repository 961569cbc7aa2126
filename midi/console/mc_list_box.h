#pragma once
// The list of a console drop-down: the entry under the pointer becomes the selection, and a
// press tells the parent (WM_NOTIFY, code 1) before the list handles it.
#include "platform/controls.h"

class CMCListBox : public CListBox {
    DECLARE_DYNAMIC(CMCListBox)
public:
    static constexpr UINT kClicked = 1;
    // The id of the notifications; the window takes it as its id.
    void SetNotifyId(int id);
    int GetNotifyId() const { return m_nNotifyId; }

protected:
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    int m_nNotifyId = -1;
};

// The text of a console drop-down when closed.
class CMCStatic : public CStatic {
    DECLARE_DYNAMIC(CMCStatic)
};
