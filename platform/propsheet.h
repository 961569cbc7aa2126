#pragma once
// Property sheets: a modal dialog with a tab per page and OK, Cancel, Apply (unless
// PSH_NOAPPLYNOW) and Help (with PSH_HASHELP). Each page is a dialog of its own layout, made
// the first time it is shown and placed in the tab control's display area; the sheet is as
// large as its largest page. Its controls: the tab control AFX_IDC_TAB_CONTROL, the buttons
// IDOK, IDCANCEL, ID_APPLY_NOW and IDHELP (a caller may rename, hide or move them).
//
// Leaving a page (another tab, OK, Apply) asks it first (OnKillActive: its data exchange);
// a page that refuses keeps the sheet on it. OK applies every page that was shown (OnApply,
// which calls OnOK) and ends the sheet with IDOK; Cancel asks the page (OnQueryCancel), then
// resets every page shown (OnReset, which calls OnCancel) and ends it with IDCANCEL.
// Ctrl+Tab and Ctrl+Page Down go to the next page, Ctrl+Shift+Tab and Ctrl+Page Up back.
//
// For test scripts the sheet is the dialog "PropertySheet"; its pages' controls are found by
// their ids, the pages chosen with Select(AFX_IDC_TAB_CONTROL, index).
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/dialog.h"

constexpr DWORD PSH_DEFAULT = 0x00000000;
constexpr DWORD PSH_PROPTITLE = 0x00000001;
constexpr DWORD PSH_USEHICON = 0x00000002;
constexpr DWORD PSH_PROPSHEETPAGE = 0x00000008;
constexpr DWORD PSH_NOAPPLYNOW = 0x00000080;
constexpr DWORD PSH_HASHELP = 0x00000200;
constexpr DWORD PSH_NOCONTEXTHELP = 0x02000000;
constexpr UINT ID_APPLY_NOW = 0x3021;
constexpr UINT IDHELP = 9;
constexpr UINT AFX_IDC_TAB_CONTROL = 0x3020;

struct PROPSHEETHEADER {
    DWORD dwSize = sizeof(PROPSHEETHEADER);
    DWORD dwFlags = PSH_DEFAULT;
    HWND hwndParent = nullptr;
    LPCTSTR pszCaption = nullptr;
    UINT nPages = 0;
    UINT nStartPage = 0;
};

class CPropertySheet;

class CPropertyPage : public CDialog {
    DECLARE_DYNAMIC(CPropertyPage)
public:
    // The tab shows CAPTIONID's string, or the layout's caption.
    explicit CPropertyPage(UINT templateId, UINT captionId = 0);

    // Before the page is shown: the data go into its controls (from the second time on; the
    // first time OnInitDialog did it). FALSE keeps it from being shown.
    virtual BOOL OnSetActive();
    // Before it is left: its data exchange reads the controls; FALSE keeps the sheet on it.
    virtual BOOL OnKillActive();
    // OK or Apply: FALSE keeps the sheet open on this page.
    virtual BOOL OnApply();
    virtual void OnReset();
    virtual BOOL OnQueryCancel();
    void OnOK() override;
    void OnCancel() override;
    // Enables the sheet's Apply button (or disables it again).
    void SetModified(BOOL changed = TRUE);
    BOOL PreTranslateMessage(MSG* msg) override;

    CString m_strCaption;
    UINT m_nIDCaption = 0;
    CPropertySheet* m_pSheet = nullptr;

private:
    friend class CPropertySheet;
    bool firstActive_ = true;
    bool modified_ = false;
};

class CPropertySheet : public CWnd {
    DECLARE_DYNAMIC(CPropertySheet)
public:
    explicit CPropertySheet(UINT captionId, CWnd* parent = nullptr, UINT selectPage = 0);
    explicit CPropertySheet(LPCTSTR caption, CWnd* parent = nullptr, UINT selectPage = 0);
    ~CPropertySheet() override;

    void AddPage(CPropertyPage* page);
    void RemovePage(int index);
    int GetPageCount() const { return static_cast<int>(pages_.size()); }
    CPropertyPage* GetPage(int index) const;
    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const { return active_; }
    int GetPageIndex(CPropertyPage* page) const;
    // Shows page INDEX (after the active page let go); FALSE when it could not.
    BOOL SetActivePage(int index);
    BOOL SetActivePage(CPropertyPage* page);
    void SetTitle(LPCTSTR text, UINT style = 0);
    CTabCtrl* GetTabControl() const;
    void EndDialog(int result);

    virtual INT_PTR DoModal();
    virtual BOOL OnInitDialog();
    BOOL PreTranslateMessage(MSG* msg) override;

    PROPSHEETHEADER m_psh;
    CWnd* m_pParentWnd = nullptr;

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    bool Activate(int index);
    bool LeaveActive();
    void PlacePage(CPropertyPage* page);
    void PressOk(bool apply);
    void PressCancel();

    std::vector<CPropertyPage*> pages_;
    std::string caption_;
    int active_ = 0;
    CRect pageArea_;  // client coordinates
};
