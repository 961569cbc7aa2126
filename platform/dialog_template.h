#pragma once
// Dialog layouts: the file format of resources/dialogs/<id>.txt and its reader.
//
// A layout is text, one statement per line; '#' starts a comment line. Numbers are decimal or
// 0x-hexadecimal; texts are in double quotes with the escapes \" \\ \n \r \t. Fields are
// separated by commas. Positions and sizes are in dialog units.
//
//   DIALOG 305                                 the dialog's id (the file's name)
//   CAPTION "Properties"                       the window title
//   SIZE 415, 301                              the client area, width and height
//   POSITION 10, 10                            optional: the top-left corner in the owner's
//                                              client area; without it the dialog is centred
//   FONT 8, "MS Shell Dlg"                     point size and face of the dialog font
//   STYLE WS_POPUP | WS_CAPTION | DS_MODALFRAME
//   EXSTYLE WS_EX_TOOLWINDOW                   optional
//   CONTROL BUTTON, 1, "OK", 250, 280, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP
//
// CONTROL takes the window class, the control id (-1 for none), the text, x, y, width,
// height, then optionally the style and the extended style. Every control has WS_CHILD and
// WS_VISIBLE; "NOT WS_VISIBLE" in a style takes a flag away. Styles are the names of the
// Windows constants (WS_, DS_, BS_, SS_, ES_, CBS_, LBS_, LVS_, TCS_, PBS_, TBS_, UDS_, SBS_)
// or numbers, joined by '|'. Without STYLE a dialog is WS_POPUP | WS_CAPTION | WS_SYSMENU |
// DS_MODALFRAME; without FONT it uses "MS Shell Dlg" 8.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/wintypes.h"

// Dialog styles.
constexpr DWORD DS_ABSALIGN = 0x0001;
constexpr DWORD DS_SYSMODAL = 0x0002;
constexpr DWORD DS_3DLOOK = 0x0004;
constexpr DWORD DS_FIXEDSYS = 0x0008;
constexpr DWORD DS_NOFAILCREATE = 0x0010;
constexpr DWORD DS_LOCALEDIT = 0x0020;
constexpr DWORD DS_SETFONT = 0x0040;
constexpr DWORD DS_MODALFRAME = 0x0080;
constexpr DWORD DS_NOIDLEMSG = 0x0100;
constexpr DWORD DS_SETFOREGROUND = 0x0200;
constexpr DWORD DS_CONTROL = 0x0400;
constexpr DWORD DS_CENTER = 0x0800;
constexpr DWORD DS_CENTERMOUSE = 0x1000;
constexpr DWORD DS_CONTEXTHELP = 0x2000;
constexpr DWORD DS_SHELLFONT = DS_SETFONT | DS_FIXEDSYS;

namespace ly {

struct DialogItemTemplate {
    std::string className;
    int id = -1;
    std::string text;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    DWORD style = 0;
    DWORD exStyle = 0;
};

struct DialogTemplate {
    UINT id = 0;
    std::string caption;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    bool positioned = false;           // POSITION given
    int pointSize = 8;
    std::string face = "MS Shell Dlg";
    DWORD style = 0;
    DWORD exStyle = 0;
    std::vector<DialogItemTemplate> items;

    const DialogItemTemplate* Item(int id) const;
};

// Reads a layout; on failure nullopt and, with ERROR, what is wrong and on which line.
std::optional<DialogTemplate> ParseDialogLayout(std::string_view text, std::string* error = nullptr);
// The built-in layout resources/dialogs/<ID>.txt (its DIALOG line must name ID).
std::optional<DialogTemplate> LoadDialogTemplate(UINT id, std::string* error = nullptr);
// A style expression ("WS_CHILD | BS_PUSHBUTTON | NOT WS_VISIBLE") applied to START.
std::optional<DWORD> ParseStyle(std::string_view expression, DWORD start, std::string* error = nullptr);
// The value of a style constant's name.
std::optional<DWORD> StyleConstant(std::string_view name);

}  // namespace ly
