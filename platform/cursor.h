#pragma once
// Cursors and icons.
//
// System cursors come by their IDC_ ids; the program's own cursors are built-in resources
// cursors/<id>.png with their hot spot ("x y") in cursors/<id>.hotspot; a library loaded as a
// resource module (ly::RegisterResourceLibrary) holds cursors/<folder>/<id>.png. Icons are
// icons/<id>.png; the system icons (IDI_) are drawn by the window system's style.
// SetCursor sets the cursor shown over the window the mouse is in (or the window handling
// WM_SETCURSOR); the wait cursor is counted (BeginWaitCursor / EndWaitCursor).
#include <string>
#include <string_view>

#include "platform/dynlib.h"
#include "platform/globalmem.h"
#include "platform/wnd.h"

inline LPCTSTR const IDC_ARROW = MAKEINTRESOURCE(32512);
inline LPCTSTR const IDC_IBEAM = MAKEINTRESOURCE(32513);
inline LPCTSTR const IDC_WAIT = MAKEINTRESOURCE(32514);
inline LPCTSTR const IDC_CROSS = MAKEINTRESOURCE(32515);
inline LPCTSTR const IDC_UPARROW = MAKEINTRESOURCE(32516);
inline LPCTSTR const IDC_SIZENWSE = MAKEINTRESOURCE(32642);
inline LPCTSTR const IDC_SIZENESW = MAKEINTRESOURCE(32643);
inline LPCTSTR const IDC_SIZEWE = MAKEINTRESOURCE(32644);
inline LPCTSTR const IDC_SIZENS = MAKEINTRESOURCE(32645);
inline LPCTSTR const IDC_SIZEALL = MAKEINTRESOURCE(32646);
inline LPCTSTR const IDC_NO = MAKEINTRESOURCE(32648);
inline LPCTSTR const IDC_HAND = MAKEINTRESOURCE(32649);
inline LPCTSTR const IDC_APPSTARTING = MAKEINTRESOURCE(32650);
inline LPCTSTR const IDC_HELP = MAKEINTRESOURCE(32651);

inline LPCTSTR const IDI_APPLICATION = MAKEINTRESOURCE(32512);
inline LPCTSTR const IDI_HAND = MAKEINTRESOURCE(32513);
inline LPCTSTR const IDI_QUESTION = MAKEINTRESOURCE(32514);
inline LPCTSTR const IDI_EXCLAMATION = MAKEINTRESOURCE(32515);
inline LPCTSTR const IDI_ASTERISK = MAKEINTRESOURCE(32516);
inline LPCTSTR const IDI_ERROR = IDI_HAND;
inline LPCTSTR const IDI_WARNING = IDI_EXCLAMATION;
inline LPCTSTR const IDI_INFORMATION = IDI_ASTERISK;

constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;
constexpr UINT IMAGE_CURSOR = 2;
constexpr UINT LR_DEFAULTCOLOR = 0x0000;
constexpr UINT LR_LOADFROMFILE = 0x0010;
constexpr UINT LR_DEFAULTSIZE = 0x0040;
constexpr UINT LR_SHARED = 0x8000;
constexpr UINT DI_MASK = 0x0001;
constexpr UINT DI_IMAGE = 0x0002;
constexpr UINT DI_NORMAL = 0x0003;

struct ICONINFO {
    BOOL fIcon = TRUE;
    DWORD xHotspot = 0;
    DWORD yHotspot = 0;
    HBITMAP hbmMask = nullptr;
    HBITMAP hbmColor = nullptr;
};

// A cursor of the program (INSTANCE null or the program's) or of a resource module; null when
// there is none. System cursors with INSTANCE null and an IDC_ id.
HCURSOR LoadCursor(HINSTANCE instance, LPCTSTR name);
HICON LoadIcon(HINSTANCE instance, LPCTSTR name);
// IMAGE_ICON / IMAGE_CURSOR at CX by CY (0: the image's own size; LR_SHARED without a size
// gives the shared handle); with LR_LOADFROMFILE NAME is an image file's path. Bitmaps are not
// loaded here (null).
HANDLE LoadImage(HINSTANCE instance, LPCTSTR name, UINT type, int cx, int cy, UINT flags);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
BOOL DestroyIcon(HICON icon);
BOOL DestroyCursor(HCURSOR cursor);
// The hot spot and size (ICONINFO's bitmaps are left null).
BOOL GetIconInfo(HICON icon, ICONINFO* info);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flicker, UINT flags);

namespace ly {
// The image of a cursor or icon, its hot spot and whether it is one of the system's.
SIZE IconSize(HICON icon);
// The wait cursor: 1 shows it (counted), -1 takes one back, 0 shows it again if counted.
void DoWaitCursor(int code);
int WaitCursorCount();
// The cursor last set on the window system (for tests): the shape's id or the resource name.
std::string CurrentCursorName();
// A cursor set shipped with the program as the resources cursors/<FOLDER>/<id>.png, loaded as
// the resource module NAME (FreeLibrary lets it go); null when the program holds no cursor of
// that set.
HMODULE LoadCursorSet(std::string_view name, std::string_view folder);
// The cursor ID of SET; the arrow when there is no set or the set has no such cursor.
HCURSOR LoadCursorFromSet(HMODULE set, UINT id);
}  // namespace ly
