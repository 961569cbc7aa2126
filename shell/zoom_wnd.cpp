/*
 * Keeps one floating tool window that leaves its drawing to the views. Views are registered by
 * window handle, and the one in the front slot is sent messages to paint and erase. The zoom lives
 * as a bit in m_flags, set by table index or from the system menu, and a change makes a visible
 * window repaint. EnsureCreated restores the place and flags from the profile, and OnDestroy saves
 * them.
 */
#include "shell/zoom_wnd.h"

#include "platform/app_utils.h"
#include "platform/cursor.h"
#include "platform/files.h"
#include "platform/gdi.h"
#include "platform/menu.h"
#include "platform/profile_ids.h"
#include "platform/winapp.h"

namespace {

constexpr UINT kIcon = 131;
constexpr UINT kTitle = 111;

// The zoom table: mask, value, system-menu command, menu text, view command; the fourth entry
// is the menu's separator.
struct ZoomEntry {
    int mask;
    int value;
    // These values keep their low four bits zero, since OnSysCommand masks those bits off before
    // comparing.
    UINT systemCommand;
    UINT text;
    UINT viewCommand;
};
constexpr ZoomEntry kZoomTable[4] = {
    {0xFF, 1, 0x300, 291, CZoomWnd::kZoomNormalCommand},
    {0xFF, 2, 0x400, 292, CZoomWnd::kZoom50Command},
    {0xFF, 4, 0x500, 293, CZoomWnd::kZoom25Command},
    {0, 0, 0, 0, 0},
};

bool IsLive(HWND window) { return window && ::IsWindow(window); }

}  // namespace

CZoomWnd::CZoomWnd() = default;

CZoomWnd::~CZoomWnd() {
    if (m_icon) ::DestroyIcon(m_icon);
}

CZoomWnd& CZoomWnd::Get() {
    static CZoomWnd window;
    return window;
}

// Right and bottom are corrected first, left and top last, so a rectangle that is too large keeps
// its top left corner in view: 900 to 2100 in an area of 0 to 1000 moves to -200 to 1000, then to
// 0 to 1200.
CRect CZoomWnd::MoveIntoWorkArea(CRect rect, const CRect& work) {
    if (rect.right > work.right) rect.OffsetRect(work.right - rect.right, 0);
    if (rect.bottom > work.bottom) rect.OffsetRect(0, work.bottom - rect.bottom);
    if (rect.left < work.left) rect.OffsetRect(work.left - rect.left, 0);
    if (rect.top < work.top) rect.OffsetRect(0, work.top - rect.top);
    return rect;
}

bool CZoomWnd::EnsureCreated() {
    if (m_hWnd) return true;
    // Owned by the main window, it goes with it; without one there is nothing to stand beside.
    CWnd* main = AfxGetMainWnd();
    if (!main || !main->m_hWnd) return false;
    CRect work;
    GetDesktopWorkArea(&work);
    CRect rect(work.right - kDefaultSize, work.top, work.right, work.top + kDefaultSize);
    RECT stored{};
    // An empty or reversed stored rectangle is passed over in favour of the default in the top
    // right corner.
    if (GetProfileRectById(kRectEntry, stored) && stored.right > stored.left && stored.bottom > stored.top)
        rect = stored;
    rect = MoveIntoWorkArea(rect, work);

    m_flags = static_cast<int>(GetProfileIntById(kFlagsEntry));
    if (!m_icon && AfxGetApp()) m_icon = AfxGetApp()->LoadIcon(kIcon);
    CString title;
    title.LoadString(kTitle);
    LPCTSTR windowClass = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, nullptr,
                                              static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH)), m_icon);
    if (!CreateEx(WS_EX_TOOLWINDOW | WS_EX_OVERLAPPEDWINDOW, windowClass, title.c_str(),
                  WS_POPUPWINDOW | WS_DLGFRAME | WS_THICKFRAME, rect.left, rect.top, rect.Width(),
                  rect.Height(), main->m_hWnd, nullptr))
        return false;
    if (CMenu* menu = GetSystemMenu(FALSE)) {
        for (UINT command : {SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE}) menu->RemoveMenu(command, MF_BYCOMMAND);
        for (UINT i = 0; i < 4; ++i) {
            if (kZoomTable[i].systemCommand == 0) {
                menu->InsertMenu(i, MF_BYPOSITION | MF_SEPARATOR);
                continue;
            }
            CString text;
            text.LoadString(kZoomTable[i].text);
            menu->InsertMenu(i, MF_BYPOSITION | MF_STRING, kZoomTable[i].systemCommand, text.c_str());
        }
    }
    return true;
}

// Counts from the front and stops at the first slot that is empty or dead; live ones behind it are
// not counted.
int CZoomWnd::CountLiveOwners() const {
    int count = 0;
    while (count < kOwnerSlots && IsLive(m_owners[count])) ++count;
    return count;
}

HWND CZoomWnd::GetFirstLiveOwner() const { return IsLive(m_owners[0]) ? m_owners[0] : nullptr; }

int CZoomWnd::AddOwner(HWND view) {
    if (m_owners[0] != view) {
        for (int i = kOwnerSlots - 1; i > 0; --i) m_owners[i] = m_owners[i - 1];
        m_owners[0] = view;
    }
    return CountLiveOwners();
}

int CZoomWnd::PromoteOwner(HWND view) {
    for (int i = 0; i < kOwnerSlots; ++i)
        if (m_owners[i] == view) {
            // A swap, not a shift: A, B, C with C promoted becomes C, B, A.
            if (i > 0) std::swap(m_owners[0], m_owners[i]);
            return i;
        }
    return kOwnerSlots;
}

int CZoomWnd::RemoveOwner(HWND view) {
    for (int i = 0; i < kOwnerSlots; ++i)
        if (m_owners[i] == view) {
            for (int j = i; j < kOwnerSlots - 1; ++j) m_owners[j] = m_owners[j + 1];
            m_owners[kOwnerSlots - 1] = nullptr;
            break;
        }
    return CountLiveOwners();
}

// True means a new image was loaded. False covers a null path, a failed load and an image already
// held, so it is not an error by itself.
bool CZoomWnd::LoadImage(const char* path, int page) {
    if (!path) {
        m_imagePath.clear();
        m_imagePage = 0;
        m_page.FreeImages();
        return false;
    }
    // Paths are told apart by case here: two such names are two files.
    if (m_imagePath == path && m_imagePage == page && m_page.GetImage()) return false;
    m_imagePath = path;
    m_imagePage = page;
    // Path and page are kept after a failed load, but with no image held the same request tries
    // again.
    m_page.FreeImages();
    return !m_imagePath.empty() && ly::FileExists(m_imagePath) && m_page.LoadPage(path, page, false) == 0 &&
           m_page.GetImage() != nullptr;
}

bool CZoomWnd::Refresh(const CPoint* point, int value, bool erase) {
    // The skip flag works once: it is cleared here, even while the window is hidden.
    if (m_flags & kSkipRefresh) {
        m_flags &= ~kSkipRefresh;
        return false;
    }
    if (!IsShown()) return false;
    if (::GetFocus() == m_hWnd)
        if (CWnd* main = AfxGetMainWnd()) main->SetFocus();
    if (point) m_point = *point;
    m_value = value;
    InvalidateRect(nullptr, erase ? TRUE : FALSE);
    UpdateWindow();
    return true;
}

int CZoomWnd::GetZoomPercent() const {
    switch (m_flags & kZoomMask) {
        case 2:
            return 50;
        case 4:
            return 25;
        default:
            return 100;
    }
}

int CZoomWnd::SetZoomIndex(int index) {
    if (index < 0 || index > 3) return -1;
    // Flags 0x102 with index 2 become 0x104; index 3 has mask and value 0 and changes nothing.
    m_flags = (m_flags & ~kZoomTable[index].mask) | kZoomTable[index].value;
    if (IsShown()) {
        Refresh(nullptr, m_value, true);
        // Queues a repaint even when Refresh returned early because of the skip flag.
        Invalidate(TRUE);
    }
    return index;
}

int CZoomWnd::ZoomIndexOfCommand(UINT command) {
    for (int i = 0; i < 4; ++i)
        if (kZoomTable[i].viewCommand != 0 && kZoomTable[i].viewCommand == command) return i;
    return -1;
}

int CZoomWnd::HasZoom(int index) const {
    return index >= 0 && index < 4 ? kZoomTable[index].value & m_flags : 0;
}

// The DC's address goes in wParam, which works because SendMessage returns only after the owner
// has handled it; a posted message would find the DC gone.
void CZoomWnd::OnPaint() {
    CPaintDC dc(this);
    if (HWND owner = GetFirstLiveOwner())
        ::SendMessage(owner, kPaintMessage, reinterpret_cast<WPARAM>(&dc), m_value);
}

BOOL CZoomWnd::OnEraseBkgnd(CDC* dc) {
    if (HWND owner = GetFirstLiveOwner())
        if (::SendMessage(owner, kEraseMessage, reinterpret_cast<WPARAM>(dc), m_value) != 0) return TRUE;
    return CWnd::OnEraseBkgnd(dc);
}

// Does not call the base, which would destroy the window: the front owner is posted the show/hide
// command, or without one the window hides itself.
void CZoomWnd::OnClose() {
    if (HWND owner = GetFirstLiveOwner())
        ::PostMessage(owner, WM_COMMAND, kShowHideCommand, 0);
    else
        ShowWindow(SW_HIDE);
}

void CZoomWnd::OnSysCommand(UINT id, LPARAM lParam) {
    for (int i = 0; i < 3; ++i)
        if (kZoomTable[i].systemCommand == (id & 0xFFF0)) {
            SetZoomIndex(i);
            return;
        }
    CWnd::OnSysCommand(id, lParam);
}

void CZoomWnd::OnInitMenu(CMenu* menu) {
    CWnd::OnInitMenu(menu);
    if (!menu) return;
    for (int i = 0; i < 3; ++i)
        menu->CheckMenuItem(kZoomTable[i].systemCommand,
                            MF_BYCOMMAND | (HasZoom(i) ? MF_CHECKED : MF_UNCHECKED));
}

void CZoomWnd::OnDestroy() {
    // Saved before the base call, while the window still has a rectangle to read.
    SaveWindowRectById(kRectEntry, this);
    WriteProfileIntById(kFlagsEntry, m_flags);
    CWnd::OnDestroy();
}
