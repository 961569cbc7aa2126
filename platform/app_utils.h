#pragma once
// Small helpers the program's windows share: window rectangles and control-bar layouts kept
// in profile entries named by string-table ids, the desktop's work area, clipboard text and
// the folder browser and the font families for font lists.
#include <cstddef>
#include <vector>

#include "platform/cstring.h"
#include "platform/geometry.h"
#include "platform/wintypes.h"

class CWnd;
class CFrameWnd;

// The part of the screen for windows: the work area of the primary screen (without panels);
// (0, 0, screen width - 1, screen height - 28) when the system gives none.
void GetDesktopWorkArea(RECT* rect);

// Stores WINDOW's screen rectangle under the profile entry ID (see profile_ids.h); false for a
// maximised or minimised window (nothing stored) or when the entry cannot be written.
bool SaveWindowRectById(UINT id, CWnd* window);
// Moves WINDOW, without repainting, to the rectangle stored under ID (in its parent's client
// coordinates when it has a parent) cut to the desktop work area. False, and the window left
// where it is, when no rectangle is stored or none of it lies in the work area.
bool RestoreWindowRectById(UINT id, CWnd* window);

// The control-bar layout of FRAME saved in, or loaded from, the profile section named by string
// ID; false when the string does not exist.
bool SaveBarStateById(UINT id, CFrameWnd* frame);
bool LoadBarStateById(UINT id, CFrameWnd* frame);

// The clipboard's text, empty when there is none.
CString GetClipboardText();
// Empties the clipboard (owned by the main window) and puts TEXT on it; false when the clipboard
// cannot be opened or the text not stored.
bool SetClipboardText(const CString& text);
// The same with a packed device-independent bitmap of SIZE bytes (its BITMAPINFOHEADER, colour
// table and bits) as CF_DIB.
bool PutDibOnClipboard(const void* dib, std::size_t size);

// The folder browser owned by the main window, file-system folders only, titled by string
// TITLE_ID: 1 and the chosen folder in PATH when one was chosen, else 2 (PATH unchanged).
int BrowseForFolder(UINT titleId, CString& path);

// Clears LIST and appends the face name of every font family the program can draw with for
// the ANSI character set, in the order they are enumerated.
void ListFontFamilies(std::vector<CString>& list);
