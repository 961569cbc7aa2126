#pragma once
// The pop-up of a console drop-down: its list, up to 9 rows high, with a bitmap scroll bar when
// there are more entries, placed so that the selected entry lies level with the closed box.
#include <memory>

#include "midi/console/mc_list_box.h"
#include "midi/console/mc_scroll_bar.h"
#include "platform/wnd.h"

class CMCComboBox;

class CMCPopUnrollWnd : public CWnd {
    DECLARE_DYNAMIC(CMCPopUnrollWnd)
public:
    static constexpr int kVisibleRows = 9;
    static constexpr int kScrollBarWidth = 11;

    CMCPopUnrollWnd();
    ~CMCPopUnrollWnd() override;

    // The owning combo and the ids of the list, the scroll bar and the (unused) buttons.
    void SetOwnerCombo(CMCComboBox* combo, int listId, int scrollId, int upId, int downId);
    // A pop-up window owned by the combo.
    BOOL CreatePopup(LPCTSTR className, CWnd* owner, bool sorted);

    // Placed around the combo's screen rectangle.
    void Place(const CRect& combo);
    void Show();
    // Hides, giving the list back the selection it had when shown.
    void Hide();
    bool IsShown() const;

    CMCListBox* GetList() { return m_pList.get(); }
    CMCScrollBar* GetScrollBar() { return m_pScrollBar.get(); }
    int GetItemHeight() const { return m_nItemHeight; }
    bool NeedsScrollBar() const;

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnActivate(UINT state, CWnd* other, BOOL minimized) override;
    void OnKeyDown(UINT ch, UINT repeat, UINT flags) override;
    void OnRButtonDown(UINT flags, CPoint point) override;
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    CMCComboBox* m_pCombo = nullptr;
    int m_nListId = -1;
    int m_nScrollId = -1;
    int m_nUpId = -1;
    int m_nDownId = -1;
    int m_nButtonHeight = 12;
    int m_nItemHeight = 14;
    int m_nVisible = kVisibleRows;
    int m_nScrollWidth = kScrollBarWidth;
    int m_nRemembered = -1;
    bool m_bSorted = false;
    std::unique_ptr<CMCListBox> m_pList;
    std::unique_ptr<CMCScrollBar> m_pScrollBar;
    bool m_bUseButtons = false;
    bool m_bUseScrollBar = true;
};
