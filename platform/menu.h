#pragma once
// Menus and accelerator tables.
//
// A menu (HMENU) holds items: commands (an id and a text), separators and popups (a submenu).
// Items can be grayed, checked (with a check mark or a radio dot) and owner-drawn (the owner
// window draws them on WM_MEASUREITEM / WM_DRAWITEM with the item's data). A top-level window
// shows its menu as a menu bar; before a popup opens, its owner gets WM_INITMENUPOPUP, so that
// the command states can be brought up to date, and a chosen item sends WM_COMMAND (posted) to
// the owner. TrackPopupMenu shows a popup at a screen point; while a test script is installed
// (ly::ScriptedInteractions), it records the popup (kind "PopupMenu", text: the items, one
// per line) and takes the queued answer as the chosen command (0: dismissed).
//
// Menu resources are text files resources/menus/<id>.txt, accelerator tables
// resources/accelerators/<id>.tsv (formats in the README).
#include <string>
#include <string_view>
#include <vector>

#include "platform/wnd.h"

// ---- item flags
constexpr UINT MF_INSERT = 0x0000;
constexpr UINT MF_CHANGE = 0x0080;
constexpr UINT MF_APPEND = 0x0100;
constexpr UINT MF_DELETE = 0x0200;
constexpr UINT MF_REMOVE = 0x1000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_BITMAP = 0x0004;
constexpr UINT MF_OWNERDRAW = 0x0100;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_MENUBARBREAK = 0x0020;
constexpr UINT MF_MENUBREAK = 0x0040;
constexpr UINT MF_HILITE = 0x0080;
constexpr UINT MF_DEFAULT = 0x1000;
constexpr UINT MF_SYSMENU = 0x2000;
constexpr UINT MF_HELP = 0x4000;
constexpr UINT MF_RIGHTJUSTIFY = 0x4000;
constexpr UINT MF_MOUSESELECT = 0x8000;
constexpr UINT MFT_RADIOCHECK = 0x0200;

// ---- TrackPopupMenu
constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_TOPALIGN = 0x0000;
constexpr UINT TPM_VCENTERALIGN = 0x0010;
constexpr UINT TPM_BOTTOMALIGN = 0x0020;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;

// ---- accelerators
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FNOINVERT = 0x02;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;
// One accelerator entry: 6 bytes.
struct ACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
};
static_assert(sizeof(ACCEL) == 6);
using LPACCEL = ACCEL*;

HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
// The menu resource NAME (a number: MAKEINTRESOURCE(id)); null when it does not exist.
HMENU LoadMenu(HINSTANCE instance, LPCTSTR name);
// With MF_POPUP, ID is the submenu (an HMENU); with MF_OWNERDRAW, TEXT is the item's data.
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR id, LPCTSTR text);
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCTSTR text);
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCTSTR text);
// Removes an item; a popup's submenu stays (RemoveMenu) or is destroyed (DeleteMenu).
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
int GetMenuItemCount(HMENU menu);
// The command of the item at POS: 0 for a separator, 0xFFFFFFFF for a popup or a bad position.
UINT GetMenuItemID(HMENU menu, int pos);
HMENU GetSubMenu(HMENU menu, int pos);
// The item's flags (MF_GRAYED, MF_CHECKED, MF_POPUP ... ; a popup's item count in the high
// byte), 0xFFFFFFFF when there is no such item.
UINT GetMenuState(HMENU menu, UINT id, UINT flags);
int GetMenuString(HMENU menu, UINT id, LPTSTR buffer, int size, UINT flags);
// Returns the previous check state (MF_CHECKED or MF_UNCHECKED), 0xFFFFFFFF without the item.
DWORD CheckMenuItem(HMENU menu, UINT id, UINT check);
// Returns the previous state (MF_ENABLED, MF_GRAYED, MF_DISABLED), 0xFFFFFFFF without the item.
UINT EnableMenuItem(HMENU menu, UINT id, UINT enable);
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags);
// Shows MENU at the screen point X, Y for OWNER. With TPM_RETURNCMD returns the chosen command
// (0 when none); otherwise posts WM_COMMAND to OWNER and returns nonzero.
UINT TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);

HACCEL LoadAccelerators(HINSTANCE instance, LPCTSTR name);
HACCEL CreateAcceleratorTable(const ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
// Copies up to COUNT entries to ENTRIES and returns how many it copied; with ENTRIES null
// returns the number of entries.
int CopyAcceleratorTable(HACCEL table, LPACCEL entries, int count);
// When MSG is a key message matching an entry of TABLE (key and Shift/Ctrl/Alt state), sends
// WM_COMMAND (high word 1) to HWND and returns TRUE; a command whose item in HWND's menu is
// disabled after WM_INITMENUPOPUP is swallowed without WM_COMMAND.
int TranslateAccelerator(HWND hwnd, HACCEL table, MSG* msg);

class CMenu : public CObject {
    DECLARE_DYNCREATE(CMenu)
public:
    CMenu() = default;
    ~CMenu() override;
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    HMENU m_hMenu = nullptr;
    operator HMENU() const { return m_hMenu; }
    HMENU GetSafeHmenu() const { return m_hMenu; }
    // The object for HANDLE: its permanent one, or a temporary one.
    static CMenu* FromHandle(HMENU handle);
    BOOL Attach(HMENU handle);
    HMENU Detach();

    BOOL CreateMenu();
    BOOL CreatePopupMenu();
    BOOL LoadMenu(UINT id);
    BOOL LoadMenu(LPCTSTR name);
    BOOL DestroyMenu();

    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, LPCTSTR text = nullptr);
    BOOL InsertMenu(UINT position, UINT flags, UINT_PTR id = 0, LPCTSTR text = nullptr);
    BOOL ModifyMenu(UINT position, UINT flags, UINT_PTR id = 0, LPCTSTR text = nullptr);
    BOOL RemoveMenu(UINT position, UINT flags);
    BOOL DeleteMenu(UINT position, UINT flags);
    UINT GetMenuItemCount() const;
    UINT GetMenuItemID(int pos) const;
    UINT GetMenuState(UINT id, UINT flags) const;
    int GetMenuString(UINT id, CString& text, UINT flags) const;
    int GetMenuString(UINT id, LPTSTR buffer, int size, UINT flags) const;
    CMenu* GetSubMenu(int pos) const;
    UINT CheckMenuItem(UINT id, UINT check);
    UINT EnableMenuItem(UINT id, UINT enable);
    BOOL CheckMenuRadioItem(UINT first, UINT last, UINT check, UINT flags);
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect = nullptr);
};

namespace ly {

// A menu from the menu resource text (see the README); null with ERROR set when it is malformed.
HMENU ParseMenuText(std::string_view text, std::string* error);
// An accelerator table from the resource text; null with ERROR set when it is malformed.
HACCEL ParseAcceleratorText(std::string_view text, std::string* error);
// The items of a menu, one line per item, popups indented ("Text\t#id [grayed] [checked]").
std::string DescribeMenu(HMENU menu);
// The first menu (MENU or one of its popups, depth first) that holds command ID, or null.
HMENU FindMenuWithCommand(HMENU menu, UINT id);
// The data of an owner-drawn item (0 for others).
ULONG_PTR MenuItemData(HMENU menu, UINT id, UINT flags);
// Whether the menu resource ID exists.
bool HasMenuResource(UINT id);
// Whether an item is drawn with a radio dot rather than a check mark.
bool MenuItemRadio(HMENU menu, UINT id, UINT flags);

}  // namespace ly
