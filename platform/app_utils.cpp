/*
 * Wraps platform calls for the program's windows. Rectangles and bar layouts go to and from the
 * profile under names found by string id, and a restored rectangle is first cut to the work area.
 * Both clipboard writers share PutOnClipboard, which hands a global memory block to the system.
 * The folder browser and the font list turn shell and GDI results into CString values.
 */
#include "platform/app_utils.h"

#include <cstring>

#include "platform/clipboard.h"
#include "platform/commdlg.h"
#include "platform/desktop.h"
#include "platform/frame.h"
#include "platform/gdi.h"
#include "platform/globalmem.h"
#include "platform/interaction.h"
#include "platform/profile_ids.h"
#include "platform/stringtable.h"
#include "platform/winapp.h"
#include "platform/wnd.h"

void GetDesktopWorkArea(RECT* rect) {
    if (!rect) return;
    *rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 28};
    RECT area{};
    // An empty area counts as a failed query, so the screen-size fallback stays in place.
    if (SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0) && !IsRectEmpty(&area)) *rect = area;
}

bool SaveWindowRectById(UINT id, CWnd* window) {
    if (!window || window->IsZoomed() || window->IsIconic()) return false;
    CRect r;
    window->GetWindowRect(&r);
    return WriteProfileRectById(id, r);
}

bool RestoreWindowRectById(UINT id, CWnd* window) {
    RECT stored{};
    if (!window || !GetProfileRectById(id, stored)) return false;
    CRect r(stored);
    // SetWindowPos takes a child's position in its parent's client coordinates, while the stored
    // rectangle is in screen coordinates.
    if (CWnd* parent = window->GetParent()) parent->ScreenToClient(&r);
    RECT area{};
    GetDesktopWorkArea(&area);
    CRect placed;
    // A rectangle wholly outside the work area (a screen that is gone) leaves the window alone.
    if (!placed.IntersectRect(&r, &area)) return false;
    // Without a parent, a stored (900, 600, 1200, 800) in a work area of (0, 0, 1000, 700) becomes
    // 100 by 100 at (900, 600): the window shrinks rather than shifts.
    window->SetWindowPos(nullptr, placed.left, placed.top, placed.Width(), placed.Height(),
                         SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    return true;
}

namespace {

bool SectionOf(UINT id, CString& section) {
    std::optional<std::string> text = ly::LoadStringById(id);
    if (!text) return false;
    section = *text;
    return true;
}

}  // namespace

bool SaveBarStateById(UINT id, CFrameWnd* frame) {
    CString section;
    if (!frame || !SectionOf(id, section)) return false;
    frame->SaveBarState(section);
    return true;
}

bool LoadBarStateById(UINT id, CFrameWnd* frame) {
    CString section;
    if (!frame || !SectionOf(id, section)) return false;
    frame->LoadBarState(section);
    return true;
}

CString GetClipboardText() {
    CString text;
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        const SIZE_T size = GlobalSize(data);
        if (const char* p = static_cast<const char*>(GlobalLock(data))) {
            // The block may be larger than its text or lack a terminator, so the scan stops at the
            // first zero byte or at the block's end.
            text = std::string(p, strnlen(p, size));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

namespace {

// Empties the clipboard (owned by the main window) and puts SIZE bytes at DATA on it as FORMAT.
bool PutOnClipboard(UINT format, const void* data, std::size_t size) {
    CWnd* main = AfxGetMainWnd();
    if (!OpenClipboard(main ? main->GetSafeHwnd() : nullptr)) return false;
    EmptyClipboard();
    bool ok = false;
    // Clipboard data has to sit in a movable global block, hence the copy instead of passing the
    // caller's pointer.
    if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size)) {
        if (void* p = GlobalLock(block)) {
            std::memcpy(p, data, size);
            GlobalUnlock(block);
            ok = SetClipboardData(format, block) != nullptr;
        }
        // After a successful SetClipboardData the system owns the block; freeing it is right only
        // when the hand-over did not happen.
        if (!ok) GlobalFree(block);
    }
    CloseClipboard();
    return ok;
}

}  // namespace

// The extra byte is the terminating zero that CF_TEXT requires.
bool SetClipboardText(const CString& text) { return PutOnClipboard(CF_TEXT, text.c_str(), text.size() + 1); }

bool PutDibOnClipboard(const void* dib, std::size_t size) {
    if (!dib || size < sizeof(BITMAPINFOHEADER)) return false;
    return PutOnClipboard(CF_DIB, dib, size);
}

namespace {

int AddFamily(const LOGFONT* lf, const TEXTMETRIC*, DWORD, LPARAM param) {
    // The list travels through the enumeration as the LPARAM set in ListFontFamilies.
    reinterpret_cast<std::vector<CString>*>(param)->push_back(CString(lf->lfFaceName));
    // A nonzero result keeps the enumeration going.
    return 1;
}

}  // namespace

int BrowseForFolder(UINT titleId, CString& path) {
    const std::string title = ly::LoadStringById(titleId).value_or(std::string());
    char name[MAX_PATH] = {};
    BROWSEINFO info;
    info.hwndOwner = ly::MainWindowHandle();
    info.pszDisplayName = name;
    info.lpszTitle = title.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    LPITEMIDLIST chosen = SHBrowseForFolder(&info);
    if (!chosen) return 2;
    char folder[MAX_PATH] = {};
    const BOOL ok = SHGetPathFromIDList(chosen, folder);
    // The caller owns the returned item list, so it is released before the result is checked and
    // both outcomes free it.
    CoTaskMemFree(chosen);
    if (!ok) return 2;
    path = folder;
    return 1;
}

void ListFontFamilies(std::vector<CString>& list) {
    list.clear();
    LOGFONT filter{};
    filter.lfCharSet = ANSI_CHARSET;
    EnumFontFamiliesEx(nullptr, &filter, AddFamily, reinterpret_cast<LPARAM>(&list), 0);
}
