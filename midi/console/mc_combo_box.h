#pragma once
// The console's drop-down list: a text that opens a pop-up list under the pointer's hand; the
// chosen entry is told to the parent as CBN_SELCHANGE. Its internal ids derive from its id n:
// text 2n+1, button 2n+2, list 2n+3, scroll bar 2n+4, up 2n+5, down 2n+6.
#include <memory>

#include "midi/console/mc_list_box.h"
#include "midi/console/mc_pop_unroll_wnd.h"
#include "platform/controls.h"
#include "platform/cursor.h"

class CMCButton;

class CMCComboBox : public CWnd {
    DECLARE_DYNCREATE(CMCComboBox)
public:
    CMCComboBox();
    ~CMCComboBox() override;

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Takes the place of the dialog's combo box ID (which gets ID / 2 and is hidden), with its
    // style, place, font, entries and selection.
    BOOL ReplaceDialogCombo(UINT id, CWnd* dialog);
    void CopyItemsFrom(CComboBox* combo);

    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    DWORD_PTR GetItemData(int index) const;
    int SetItemData(int index, DWORD_PTR data);
    int AddString(LPCTSTR text);
    void ResetContent();
    // Index -1: the closed height (the box keeps its top); else the list entry's height.
    int SetItemHeight(int index, UINT height);
    // 2 right, 6 centred, else left.
    void SetTextAlign(int mode);
    void SetBrush(CBrush* brush) { m_pBrush = brush; }
    void SetDropWidth(int width) { m_nDropWidth = width; }

    // Opens the pop-up; the list's selection becomes the box's.
    void ShowPopup();
    void SelectFromList();
    int GetClosedHeight() const { return m_nClosedHeight; }
    CMCStatic* GetDisplay() { return m_pStatic.get(); }
    CMCPopUnrollWnd* GetPopup() { return m_pPopup.get(); }
    CString GetDisplayText() const;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnDestroy() override;

private:
    // Puts the box at a rectangle of the screen.
    void PlaceAt(const CRect& screen);

    UINT m_nId = 0;
    DWORD m_dwStyle = 0;
    std::unique_ptr<CMCStatic> m_pStatic;
    std::unique_ptr<CMCButton> m_pUnroll;
    std::unique_ptr<CMCPopUnrollWnd> m_pPopup;
    CBrush* m_pBrush = nullptr;
    HCURSOR m_hHand = nullptr;
    bool m_bHasUnroll = false;
    int m_nDropWidth = 0;
    int m_nClosedHeight = 14;
    int m_nClosedHeight2 = 14;
};
