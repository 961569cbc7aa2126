/*
 * Runs a set of dialog pages as one modal, tabbed dialog that is built in memory. DoModal makes a
 * template from the first page's font and the flags in m_psh; WM_INITDIALOG, caught in OnWndMsg,
 * then leads to OnInitDialog, which sizes everything and shows the start page. Tab clicks,
 * Ctrl+Tab and SetActivePage go through LeaveActive, which may refuse, and then Activate, which
 * creates a page's window on first use. These methods share the index active_, and a page's m_hWnd
 * tells whether its window was made, which decides whether OK, Apply and Cancel reach it.
 */
#include "platform/propsheet.h"

#include <algorithm>

#include "platform/input.h"
#include "platform/stringtable.h"
#include "platform/window_private.h"

IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

// ---------------------------------------------------------------- CPropertyPage

CPropertyPage::CPropertyPage(UINT templateId, UINT captionId) : CDialog(templateId) {
    m_nIDCaption = captionId;
    // An id of 0, or one without a string, leaves m_strCaption empty, and the tab then falls back
    // to the caption of the page's layout.
    if (captionId) m_strCaption = ly::LoadStringById(captionId).value_or(std::string());
}

BOOL CPropertyPage::OnSetActive() {
    // DoModal sets this flag again when the sheet ends, so a second run also leaves the first
    // filling to OnInitDialog.
    if (firstActive_)
        firstActive_ = false;
    else
        UpdateData(FALSE);
    return TRUE;
}

BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }

BOOL CPropertyPage::OnApply() {
    OnOK();
    return TRUE;
}

void CPropertyPage::OnReset() { OnCancel(); }
BOOL CPropertyPage::OnQueryCancel() { return TRUE; }
// Stands in for CDialog's handler, as OnCancel does below, so that applying or resetting a page
// does not run CDialog's own closing code.
void CPropertyPage::OnOK() {}
void CPropertyPage::OnCancel() {}

void CPropertyPage::SetModified(BOOL changed) {
    modified_ = changed != FALSE;
    if (!m_pSheet || !m_pSheet->m_hWnd) return;
    // The button reflects the whole sheet: clearing the flag of one page leaves Apply enabled
    // while another page is still modified.
    bool any = false;
    for (int i = 0; i < m_pSheet->GetPageCount(); ++i) any = any || m_pSheet->GetPage(i)->modified_;
    if (CWnd* apply = m_pSheet->GetDlgItem(ID_APPLY_NOW)) apply->EnableWindow(any);
}

// Keys go to the sheet, which handles its pages' controls with its own.
BOOL CPropertyPage::PreTranslateMessage(MSG*) { return FALSE; }

// ---------------------------------------------------------------- CPropertySheet

CPropertySheet::CPropertySheet(UINT captionId, CWnd* parent, UINT selectPage)
    : CPropertySheet(ly::LoadStringById(captionId).value_or(std::string()).c_str(), parent, selectPage) {}

CPropertySheet::CPropertySheet(LPCTSTR caption, CWnd* parent, UINT selectPage) {
    caption_ = caption ? caption : "";
    m_pParentWnd = parent;
    m_psh.nStartPage = selectPage;
    // pszCaption points into caption_, so it must be set again after each change of that string,
    // as SetTitle does.
    m_psh.pszCaption = caption_.c_str();
}

CPropertySheet::~CPropertySheet() {
    if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
}

// The sheet stores the bare pointer and deletes no page, so a page has to stay alive while it is
// in the list.
void CPropertySheet::AddPage(CPropertyPage* page) {
    if (!page) return;
    page->m_pSheet = this;
    pages_.push_back(page);
    m_psh.nPages = static_cast<UINT>(pages_.size());
    // Without a window there is no tab to add yet; OnInitDialog inserts the tabs later. On an open
    // sheet the new tab goes last, at the new count less one.
    if (m_hWnd)
        if (CTabCtrl* tab = GetTabControl()) {
            page->LoadTemplate();
            const std::string cap = page->m_strCaption.empty() && page->GetTemplate()
                                        ? page->GetTemplate()->caption
                                        : std::string(page->m_strCaption);
            tab->InsertItem(GetPageCount() - 1, cap.c_str());
        }
}

void CPropertySheet::RemovePage(int index) {
    if (index < 0 || index >= GetPageCount()) return;
    CPropertyPage* page = pages_[static_cast<size_t>(index)];
    if (page->m_hWnd) page->DestroyWindow();
    page->m_pSheet = nullptr;
    pages_.erase(pages_.begin() + index);
    m_psh.nPages = static_cast<UINT>(pages_.size());
    if (CTabCtrl* tab = m_hWnd ? GetTabControl() : nullptr) tab->DeleteItem(index);
    // Keeps the index inside the shorter list: with three pages and active_ 2, removing one gives
    // 1. An emptied list gives 0, for which GetPage returns nullptr.
    if (active_ >= GetPageCount()) active_ = std::max(0, GetPageCount() - 1);
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
    return index >= 0 && index < GetPageCount() ? pages_[static_cast<size_t>(index)] : nullptr;
}

CPropertyPage* CPropertySheet::GetActivePage() const { return GetPage(active_); }

int CPropertySheet::GetPageIndex(CPropertyPage* page) const {
    auto it = std::find(pages_.begin(), pages_.end(), page);
    return it == pages_.end() ? -1 : static_cast<int>(it - pages_.begin());
}

CTabCtrl* CPropertySheet::GetTabControl() const {
    return m_hWnd ? dynamic_cast<CTabCtrl*>(GetDlgItem(AFX_IDC_TAB_CONTROL)) : nullptr;
}

void CPropertySheet::SetTitle(LPCTSTR text, UINT style) {
    caption_ = text ? text : "";
    if (style & PSH_PROPTITLE) caption_ = "Properties for " + caption_;
    m_psh.pszCaption = caption_.c_str();
    if (m_hWnd) SetWindowText(caption_.c_str());
}

void CPropertySheet::EndDialog(int result) {
    if (m_hWnd) ::EndDialog(m_hWnd, result);
}

INT_PTR CPropertySheet::DoModal() {
    // -1 stands for a sheet that is already open, has no pages or could not be created.
    if (m_hWnd || pages_.empty()) return -1;
    // The sheet takes the font of its first page; its size is set in OnInitDialog.
    if (!pages_[0]->LoadTemplate()) return -1;
    ly::DialogTemplate t;
    t.caption = caption_;
    t.face = pages_[0]->GetTemplate()->face;
    t.pointSize = pages_[0]->GetTemplate()->pointSize;
    t.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CENTER;
    t.cx = 100;
    t.cy = 100;
    // Items are added in tab order; PlacePage later puts the page windows between the tab control
    // and OK.
    auto add = [&t](const char* cls, int id, const char* text, DWORD style) {
        ly::DialogItemTemplate i;
        i.className = cls;
        i.id = id;
        i.text = text;
        i.cx = 50;
        i.cy = 14;
        i.style = WS_CHILD | WS_VISIBLE | style;
        t.items.push_back(i);
    };
    add("SysTabControl32", AFX_IDC_TAB_CONTROL, "", WS_TABSTOP | WS_GROUP);
    add("BUTTON", IDOK, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP);
    add("BUTTON", IDCANCEL, "Cancel", BS_PUSHBUTTON | WS_TABSTOP);
    if (!(m_psh.dwFlags & PSH_NOAPPLYNOW))
        add("BUTTON", ID_APPLY_NOW, "&Apply", BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED);
    if (m_psh.dwFlags & PSH_HASHELP) add("BUTTON", IDHELP, "Help", BS_PUSHBUTTON | WS_TABSTOP);
    HWND owner = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : ly::MainWindowHandle();
    // A stale handle is dropped, and a child window is replaced by its top-level ancestor, since a
    // dialog is owned by a top-level window.
    if (owner && !::IsWindow(owner)) owner = nullptr;
    if (owner) owner = ::GetAncestorTopLevel(owner);
    // A start page past the end becomes the last one: 5 with three pages gives 2.
    active_ = std::min(static_cast<int>(m_psh.nStartPage), GetPageCount() - 1);
    HWND h = ly::CreateDialogFromTemplate(t, owner, this);
    if (!h) return -1;
    const INT_PTR result = ly::RunModalDialog(h, owner, "PropertySheet");
    // Readies the pages for another DoModal, in which they count as not yet shown and unmodified.
    for (CPropertyPage* p : pages_) {
        p->firstActive_ = true;
        p->modified_ = false;
    }
    return result;
}

BOOL CPropertySheet::OnInitDialog() {
    CTabCtrl* tab = GetTabControl();
    if (!tab) return FALSE;
    // Pages: the largest one decides the size.
    int cx = 0, cy = 0;
    for (int i = 0; i < GetPageCount(); ++i) {
        CPropertyPage* p = pages_[static_cast<size_t>(i)];
        if (!p->LoadTemplate()) continue;
        cx = std::max(cx, p->GetTemplate()->cx);
        cy = std::max(cy, p->GetTemplate()->cy);
        const std::string cap =
            p->m_strCaption.empty() ? p->GetTemplate()->caption : std::string(p->m_strCaption);
        tab->InsertItem(i, cap.c_str());
    }
    // These sizes are in dialog units, which depend on the sheet's font; MapDialogRect turns them
    // into pixels before any of them is used.
    CRect unit(7, 7, 0, 0), page(0, 0, cx, cy), button(0, 0, 50, 14), gap(0, 0, 4, 0);
    ::MapDialogRect(m_hWnd, &unit);
    ::MapDialogRect(m_hWnd, &page);
    ::MapDialogRect(m_hWnd, &button);
    ::MapDialogRect(m_hWnd, &gap);
    const int mx = unit.left, my = unit.top;
    // AdjustRect with TRUE grows the page area to the whole tab control, which is then moved to
    // the margin. The later call with FALSE goes the other way and yields the area left for pages,
    // in client coordinates.
    CRect tabRect = page;
    tab->AdjustRect(TRUE, &tabRect);
    tabRect.OffsetRect(mx - tabRect.left, my - tabRect.top);
    tab->MoveWindow(&tabRect);
    pageArea_ = tabRect;
    tab->AdjustRect(FALSE, &pageArea_);
    // The buttons in a row under the tabs, at the right.
    const int top = tabRect.bottom + my;
    int right = tabRect.right;
    // Buttons are placed from right to left, so the row reads OK, Cancel, Apply, Help. A missing
    // one is skipped without leaving a hole. With right at 400, a width of 75 and a gap of 6, the
    // first goes to 325 and the next to 244.
    for (UINT id : {IDHELP, ID_APPLY_NOW, static_cast<UINT>(IDCANCEL), static_cast<UINT>(IDOK)}) {
        CWnd* b = GetDlgItem(static_cast<int>(id));
        if (!b) continue;
        b->MoveWindow(right - button.Width(), top, button.Width(), button.Height());
        right -= button.Width() + gap.Width();
    }
    CRect window, client;
    GetWindowRect(&window);
    GetClientRect(&client);
    // The layout gives the client size; the difference between window and client adds the frame
    // and the title bar.
    const int width = tabRect.right + mx + (window.Width() - client.Width());
    const int height = top + button.Height() + my + (window.Height() - client.Height());
    SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CenterWindow(m_pParentWnd);
    // No page counts as active until Activate succeeds, so it finds no old page to hide. If the
    // start page refuses, the first page is tried instead.
    const int start = active_;
    active_ = -1;
    if (!Activate(start) && !Activate(0)) return FALSE;
    tab->SetFocus();
    return FALSE;  // the focus is set
}

void CPropertySheet::PlacePage(CPropertyPage* page) {
    page->MoveWindow(&pageArea_);
    // In the tab order the page's controls come right after the tab control.
    ly::WindowRecord* r = ly::Record(m_hWnd);
    HWND tab = ::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL);
    if (!r || !tab) return;
    auto& kids = r->children;
    // The page is taken out before the tab control is looked up, because erasing shifts the
    // positions. For example, tab, OK, Cancel, page becomes tab, page, OK, Cancel.
    kids.erase(std::remove(kids.begin(), kids.end(), page->m_hWnd), kids.end());
    auto at = std::find(kids.begin(), kids.end(), tab);
    kids.insert(at == kids.end() ? kids.end() : at + 1, page->m_hWnd);
}

bool CPropertySheet::Activate(int index) {
    CPropertyPage* page = GetPage(index);
    if (!page) return false;
    if (!page->m_hWnd) {
        if (!page->LoadTemplate()) return false;
        // Works on a copy, so the page's own template keeps its style. The copy loses its frame
        // and popup styles to become a child, and starts hidden because OnSetActive may still
        // refuse it.
        ly::DialogTemplate t = *page->GetTemplate();
        t.style =
            (t.style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME | WS_VISIBLE)) |
            WS_CHILD | DS_CONTROL;
        t.positioned = true;
        t.x = t.y = 0;
        if (!page->CreateIndirect(t, this)) return false;
        PlacePage(page);
    }
    // The new page is asked before the old one is hidden, so a refusal leaves the old page and
    // active_ as they were. Callers must have let the old page go through LeaveActive first.
    if (!page->OnSetActive()) return false;
    if (CPropertyPage* old = GetPage(active_); old && old != page && old->m_hWnd) old->ShowWindow(SW_HIDE);
    active_ = index;
    if (CTabCtrl* tab = GetTabControl(); tab && tab->GetCurSel() != index) tab->SetCurSel(index);
    page->ShowWindow(SW_SHOW);
    return true;
}

bool CPropertySheet::LeaveActive() {
    CPropertyPage* page = GetActivePage();
    // With no active page, or one whose window was not made, there is nothing to read, so leaving
    // is allowed.
    return !page || !page->m_hWnd || page->OnKillActive();
}

BOOL CPropertySheet::SetActivePage(int index) {
    if (!GetPage(index)) return FALSE;
    // Before the window exists the choice is only stored; DoModal takes the start page from
    // nStartPage.
    if (!m_hWnd) {
        m_psh.nStartPage = static_cast<UINT>(index);
        active_ = index;
        return TRUE;
    }
    if (index == active_) return TRUE;
    if (!LeaveActive()) return FALSE;
    return Activate(index) ? TRUE : FALSE;
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* page) { return SetActivePage(GetPageIndex(page)); }

void CPropertySheet::PressOk(bool apply) {
    // Only the active page needs this check here: the others went through it when they were left.
    if (!LeaveActive()) return;
    for (int i = 0; i < GetPageCount(); ++i) {
        CPropertyPage* p = pages_[static_cast<size_t>(i)];
        if (!p->m_hWnd) continue;
        if (!p->OnApply()) {
            // Shows the page that refused. Pages before it in the list have already been applied
            // and stay so, and the sheet remains open.
            if (i != active_) Activate(i);
            return;
        }
        p->modified_ = false;
    }
    if (CWnd* b = GetDlgItem(ID_APPLY_NOW)) b->EnableWindow(FALSE);
    if (!apply) EndDialog(IDOK);
}

void CPropertySheet::PressCancel() {
    CPropertyPage* page = GetActivePage();
    // Only the active page can veto the cancel, and it is asked before any page is reset.
    if (page && page->m_hWnd && !page->OnQueryCancel()) return;
    for (CPropertyPage* p : pages_)
        if (p->m_hWnd) p->OnReset();
    EndDialog(IDCANCEL);
}

BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
        case IDOK:
            PressOk(false);
            return TRUE;
        case IDCANCEL:
            PressCancel();
            return TRUE;
        case ID_APPLY_NOW:
            PressOk(true);
            return TRUE;
        case IDHELP:
            if (CPropertyPage* p = GetActivePage(); p && p->m_hWnd)
                p->SendMessage(WM_COMMAND, ID_HELP_INDEX, 0);
            return TRUE;
        default:
            return CWnd::OnCommand(wParam, lParam);
    }
}

BOOL CPropertySheet::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_INITDIALOG) {
        const BOOL r = OnInitDialog();
        if (result) *result = r;
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        if (hdr && hdr->idFrom == AFX_IDC_TAB_CONTROL) {
            if (hdr->code == TCN_SELCHANGING) {
                // The notification's answer is inverted: TRUE forbids the tab change, so it is
                // returned when the page refuses to be left.
                if (result) *result = LeaveActive() ? FALSE : TRUE;
                return TRUE;
            }
            if (hdr->code == TCN_SELCHANGE) {
                // By now the tab control has moved its selection, so if the new page cannot be
                // shown the selection is put back to active_.
                if (CTabCtrl* tab = GetTabControl(); tab && !Activate(tab->GetCurSel()))
                    tab->SetCurSel(active_);
                if (result) *result = 0;
                return TRUE;
            }
        }
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}

BOOL CPropertySheet::PreTranslateMessage(MSG* msg) {
    if (!msg || !m_hWnd || msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST) return FALSE;
    // These keys are taken before IsDialogMessage sees them, and are consumed even when there is
    // only one page.
    if (msg->message == WM_KEYDOWN && GetKeyState(VK_CONTROL) < 0 &&
        (msg->wParam == VK_TAB || msg->wParam == VK_PRIOR || msg->wParam == VK_NEXT)) {
        const bool back = msg->wParam == VK_PRIOR || (msg->wParam == VK_TAB && GetKeyState(VK_SHIFT) < 0);
        const int n = GetPageCount();
        // Adding n - 1 steps back without going negative: with three pages, 0 goes back to 2, and
        // 2 goes forward to 0.
        if (n > 1) SetActivePage((active_ + (back ? n - 1 : 1)) % n);
        return TRUE;
    }
    return ::IsDialogMessage(m_hWnd, msg);
}
