#pragma once
// Keyboard and mouse: virtual-key codes, key state and the cursor position.
//
// Key messages carry the Windows virtual-key code in wParam and, in lParam, the repeat count
// (bits 0-15, always 1), the scan code (16-23), the extended-key bit (24), the Alt bit (29),
// the previous key state (30) and the transition bit (31, set for key up). Character messages
// (WM_CHAR) carry the character's Unicode code point; Ctrl with a letter gives its control
// code (Ctrl+A 1 ... Ctrl+Z 26) as on Windows.
#include <functional>

#include "platform/geometry.h"
#include "platform/services.h"
#include "platform/wintypes.h"

constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_CANCEL = 0x03;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_CLEAR = 0x0C;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_PAUSE = 0x13;
constexpr int VK_CAPITAL = 0x14;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_SELECT = 0x29;
constexpr int VK_PRINT = 0x2A;
constexpr int VK_SNAPSHOT = 0x2C;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_HELP = 0x2F;
// '0'-'9' are 0x30-0x39, 'A'-'Z' 0x41-0x5A.
constexpr int VK_LWIN = 0x5B;
constexpr int VK_RWIN = 0x5C;
constexpr int VK_APPS = 0x5D;
constexpr int VK_NUMPAD0 = 0x60;
constexpr int VK_NUMPAD1 = 0x61;
constexpr int VK_NUMPAD2 = 0x62;
constexpr int VK_NUMPAD3 = 0x63;
constexpr int VK_NUMPAD4 = 0x64;
constexpr int VK_NUMPAD5 = 0x65;
constexpr int VK_NUMPAD6 = 0x66;
constexpr int VK_NUMPAD7 = 0x67;
constexpr int VK_NUMPAD8 = 0x68;
constexpr int VK_NUMPAD9 = 0x69;
constexpr int VK_MULTIPLY = 0x6A;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SEPARATOR = 0x6C;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_DECIMAL = 0x6E;
constexpr int VK_DIVIDE = 0x6F;
constexpr int VK_F1 = 0x70;
constexpr int VK_F2 = 0x71;
constexpr int VK_F3 = 0x72;
constexpr int VK_F4 = 0x73;
constexpr int VK_F5 = 0x74;
constexpr int VK_F6 = 0x75;
constexpr int VK_F7 = 0x76;
constexpr int VK_F8 = 0x77;
constexpr int VK_F9 = 0x78;
constexpr int VK_F10 = 0x79;
constexpr int VK_F11 = 0x7A;
constexpr int VK_F12 = 0x7B;
constexpr int VK_F24 = 0x87;
constexpr int VK_NUMLOCK = 0x90;
constexpr int VK_SCROLL = 0x91;
constexpr int VK_LSHIFT = 0xA0;
constexpr int VK_RSHIFT = 0xA1;
constexpr int VK_LCONTROL = 0xA2;
constexpr int VK_RCONTROL = 0xA3;
constexpr int VK_LMENU = 0xA4;
constexpr int VK_RMENU = 0xA5;
constexpr int VK_OEM_1 = 0xBA;       // ';:'
constexpr int VK_OEM_PLUS = 0xBB;    // '=+'
constexpr int VK_OEM_COMMA = 0xBC;   // ',<'
constexpr int VK_OEM_MINUS = 0xBD;   // '-_'
constexpr int VK_OEM_PERIOD = 0xBE;  // '.>'
constexpr int VK_OEM_2 = 0xBF;       // '/?'
constexpr int VK_OEM_3 = 0xC0;       // '`~'
constexpr int VK_OEM_4 = 0xDB;       // '[{'
constexpr int VK_OEM_5 = 0xDC;       // '\|'
constexpr int VK_OEM_6 = 0xDD;       // ']}'
constexpr int VK_OEM_7 = 0xDE;       // ''"'
constexpr int VK_OEM_102 = 0xE2;

constexpr UINT MAPVK_VK_TO_VSC = 0;
constexpr UINT MAPVK_VSC_TO_VK = 1;
constexpr UINT MAPVK_VK_TO_CHAR = 2;

// The state of a key as of the message being handled: bit 0x8000 (negative SHORT) while it is
// down, bit 1 toggled (Caps Lock, Num Lock).
SHORT GetKeyState(int vk);
SHORT GetAsyncKeyState(int vk);
// The key and shift state (high byte: 1 Shift, 2 Ctrl, 4 Alt) that types CH on the keyboard
// layout (US unless ly::KeyboardLayoutService holds another); 0xFFFF (-1) when no key types it.
SHORT VkKeyScan(char ch);
UINT MapVirtualKey(UINT code, UINT mapType);
// The name of the key of a key message's lParam ("Shift", "F5", "A", "Num 1" ...).
int GetKeyNameText(LONG lParam, LPTSTR buffer, int size);

BOOL GetCursorPos(LPPOINT point);
BOOL SetCursorPos(int x, int y);
UINT GetDoubleClickTime();

namespace ly {
// For tests: sets the state of key VK as if it were pressed or released (no message).
void SetKeyStateForTest(int vk, bool down);

// The keyboard layout that VkKeyScan asks: a function with VkKeyScan's answer for a character;
// none means the US layout.
struct KeyboardLayoutService {
    using Value = std::function<SHORT(char)>;
};
// VkKeyScan's answer on the US layout, whatever layout is installed.
SHORT UsLayoutKeyScan(char ch);
}  // namespace ly
