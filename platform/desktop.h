#pragma once
// The desktop around the program: system colours and metrics, the work area, opening files and
// addresses with the user's programs, global atoms, files dropped on a window, and the single
// running instance.
//
// Single instance: a top-level window of a class the program registered is published to later
// starts of the program by the same user through a local socket (in $XDG_RUNTIME_DIR/lyrano,
// or /tmp/lyrano-<uid>, a folder only the user can enter). FindWindow with that class name in
// a second instance gives a handle that stands for the first instance's window: ShowWindow and
// SetForegroundWindow bring it to the front, and PostMessage of ly::kInstanceOpenMessage with a
// global atom in wParam (and lParam 0) hands the atom's text over, where it arrives as the same
// message with a global atom of the receiving process; that PostMessage answers FALSE when the
// text could not be handed over. Nothing else crosses the socket.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services.h"
#include "platform/wnd.h"

// ---- system colours
constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_ACTIVEBORDER = 10;
constexpr int COLOR_INACTIVEBORDER = 11;
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
constexpr int COLOR_INFOTEXT = 23;
constexpr int COLOR_INFOBK = 24;
constexpr int COLOR_HOTLIGHT = 26;
constexpr int COLOR_MENUHILIGHT = 29;
constexpr int COLOR_MENUBAR = 30;
constexpr int COLOR_3DFACE = COLOR_BTNFACE;
constexpr int COLOR_3DSHADOW = COLOR_BTNSHADOW;
constexpr int COLOR_3DHIGHLIGHT = COLOR_BTNHIGHLIGHT;
constexpr int COLOR_3DHILIGHT = COLOR_BTNHIGHLIGHT;
constexpr int COLOR_BTNHILIGHT = COLOR_BTNHIGHLIGHT;

DWORD GetSysColor(int index);
// A stock brush of the colour (never deleted by the caller).
HBRUSH GetSysColorBrush(int index);

// ---- system metrics
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CYVTHUMB = 9;
constexpr int SM_CXHTHUMB = 10;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXCURSOR = 13;
constexpr int SM_CYCURSOR = 14;
constexpr int SM_CYMENU = 15;
constexpr int SM_CXFULLSCREEN = 16;
constexpr int SM_CYFULLSCREEN = 17;
constexpr int SM_CYVSCROLL = 20;
constexpr int SM_CXHSCROLL = 21;
constexpr int SM_SWAPBUTTON = 23;
constexpr int SM_CXMIN = 28;
constexpr int SM_CYMIN = 29;
constexpr int SM_CXSIZE = 30;
constexpr int SM_CYSIZE = 31;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
constexpr int SM_CMOUSEBUTTONS = 43;
constexpr int SM_CXEDGE = 45;
constexpr int SM_CYEDGE = 46;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;
constexpr int SM_CYSMCAPTION = 51;
constexpr int SM_CXMAXIMIZED = 61;
constexpr int SM_CYMAXIMIZED = 62;
constexpr int SM_CXDRAG = 68;
constexpr int SM_CYDRAG = 69;
constexpr int SM_CXMENUCHECK = 71;
constexpr int SM_CYMENUCHECK = 72;
constexpr int SM_CXFIXEDFRAME = SM_CXDLGFRAME;
constexpr int SM_CYFIXEDFRAME = SM_CYDLGFRAME;
constexpr int SM_CXSIZEFRAME = SM_CXFRAME;
constexpr int SM_CYSIZEFRAME = SM_CYFRAME;

int GetSystemMetrics(int index);

constexpr UINT SPI_GETWORKAREA = 0x0030;
// SPI_GETWORKAREA: the part of the primary screen not covered by panels, into the RECT at PV.
BOOL SystemParametersInfo(UINT action, UINT uiParam, PVOID pv, UINT winIni);

// ---- opening files and addresses
constexpr int SE_ERR_FNF = 2;
constexpr int SE_ERR_NOASSOC = 31;
// Opens FILE (a path or an address) with the user's program for it: a value above 32 on
// success. A test script (kind "ShellOpen") records the request and answers with the queued
// result (a non-zero answer counts as success); headless without a script nothing is opened
// and SE_ERR_NOASSOC comes back. Only the verbs "open" and null are supported.
HINSTANCE ShellExecute(HWND hwnd, LPCTSTR verb, LPCTSTR file, LPCTSTR parameters, LPCTSTR directory,
                       int show);

// The desktop window: its rectangle is the primary screen. FindWindow("Progman") gives the
// shell's desktop window, whose first child's first child covers the work area.
HWND GetDesktopWindow();

// ---- special folders: CSIDL_FONTS is the folder the program's fonts are loaded from (fonts/
// in the program folder). PATH holds MAX_PATH bytes.
constexpr int CSIDL_FONTS = 0x0014;
BOOL SHGetSpecialFolderPath(HWND hwnd, LPTSTR path, int folder, BOOL create);

// ---- sound: PlaySound hands the sound (a path, "resource:<id>" for a resource id, "" to stop)
// and the flags to the sound service; without one nothing sounds and the call succeeds.
constexpr DWORD SND_SYNC = 0x0000;
constexpr DWORD SND_ASYNC = 0x0001;
constexpr DWORD SND_NODEFAULT = 0x0002;
constexpr DWORD SND_LOOP = 0x0008;
constexpr DWORD SND_NOSTOP = 0x0010;
constexpr DWORD SND_PURGE = 0x0040;
constexpr DWORD SND_NOWAIT = 0x00002000;
constexpr DWORD SND_FILENAME = 0x00020000;
constexpr DWORD SND_RESOURCE = 0x00040004;
BOOL PlaySound(LPCTSTR sound, HMODULE module, DWORD flags);
namespace ly {
struct SoundService {
    using Value = std::function<BOOL(const std::string& sound, DWORD flags)>;
};
}  // namespace ly

// ---- common controls: nothing to prepare here (the window system's controls are ready).
struct INITCOMMONCONTROLSEX {
    DWORD dwSize = sizeof(INITCOMMONCONTROLSEX);
    DWORD dwICC = 0;
};
BOOL InitCommonControls();
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);

// ---- global atoms (text of at most ly::kMaxAtomText bytes, reference counted; long enough
// for a whole path handed over by another start of the program)
ATOM GlobalAddAtom(LPCTSTR text);
ATOM GlobalDeleteAtom(ATOM atom);  // 0 on success
ATOM GlobalFindAtom(LPCTSTR text);
UINT GlobalGetAtomName(ATOM atom, LPTSTR buffer, int size);

// ---- dropped files (WM_DROPFILES)
// With INDEX 0xFFFFFFFF the number of files; else copies path INDEX into BUFFER (SIZE bytes)
// and returns its length (the size needed without a buffer).
UINT DragQueryFile(HDROP drop, UINT index, LPTSTR buffer, UINT size);
// The drop point in the client coordinates of the window; TRUE when it lies in the client.
BOOL DragQueryPoint(HDROP drop, LPPOINT point);
void DragFinish(HDROP drop);

namespace ly {
constexpr std::size_t kMaxAtomText = 4096;
// A drop of PATHS at POINT (client coordinates), for WM_DROPFILES; DragFinish frees it.
HDROP CreateDropHandle(const std::vector<std::string>& paths, POINT point, bool inClient = true);
// The one message a later start of the program posts to the first one, with its command line
// (the file to open) as a global atom in wParam.
constexpr UINT kInstanceOpenMessage = 0x0801;
// One request of another start of the program, read from the instance socket: bring the
// window to the front, or post MESSAGE with a global atom of TEXT.
struct InstanceRequest {
    bool show = false;
    UINT message = 0;
    std::string text;
};
// The requests in BYTES (only the first kMaxInstanceRequest bytes count): lines "show" and
// "post <message in hex>\t<text>" for kInstanceOpenMessage and a text of 1 to kMaxAtomText bytes
// without a zero byte; every other line, and an unended last one, is skipped. Only processes of
// the same user are heard.
constexpr std::size_t kMaxInstanceRequest = 8192;
std::vector<InstanceRequest> ParseInstanceRequests(std::string_view bytes);
// Pictures for people: a PNG file of the top-level window HWND as it shows now (frame, menu
// bar, bars and children included), or of the whole primary screen. False when it could not
// be written.
bool SaveWindowPicture(HWND hwnd, const std::string& path);
bool SaveScreenPicture(const std::string& path);
// Where the instance sockets live: the folder this service names (tests give a temporary
// folder of their own), else $XDG_RUNTIME_DIR/lyrano or /tmp/lyrano-<uid>; a test program
// without the service publishes nothing ("").
struct InstanceSocketFolderService {
    using Value = std::string;
};
std::string InstanceSocketFolder();
}  // namespace ly
