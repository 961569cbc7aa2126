// Virtual-key codes, key state and the cursor position.
#include "platform/input.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QStyleHints>

#include <array>
#include <cstring>
#include <string>

#include "platform/window_private.h"

namespace ly {
namespace {

// Indexed by virtual-key code. SetKeyDown and SyncModifiers write it, GetKeyState reads it, and
// GetAsyncKeyState falls back on it.
std::array<BYTE, 256> g_keys{};  // 0x80 down, 0x01 toggled

struct KeyName {
    int vk;
    const char* name;
};
// GetKeyNameText builds the names of digits, letters and function keys from their codes, so they
// are not listed here. Its search runs to the end of the table, so a second entry for the same key
// would win over the first.
constexpr KeyName kNames[] = {
    {VK_BACK, "Backspace"}, {VK_TAB, "Tab"},           {VK_RETURN, "Enter"},
    {VK_SHIFT, "Shift"},    {VK_CONTROL, "Ctrl"},      {VK_MENU, "Alt"},
    {VK_PAUSE, "Pause"},    {VK_CAPITAL, "Caps Lock"}, {VK_ESCAPE, "Esc"},
    {VK_SPACE, "Space"},    {VK_PRIOR, "Page Up"},     {VK_NEXT, "Page Down"},
    {VK_END, "End"},        {VK_HOME, "Home"},         {VK_LEFT, "Left"},
    {VK_UP, "Up"},          {VK_RIGHT, "Right"},       {VK_DOWN, "Down"},
    {VK_INSERT, "Insert"},  {VK_DELETE, "Delete"},     {VK_MULTIPLY, "Num *"},
    {VK_ADD, "Num +"},      {VK_SUBTRACT, "Num -"},    {VK_DECIMAL, "Num Del"},
    {VK_DIVIDE, "Num /"},   {VK_NUMLOCK, "Num Lock"},  {VK_SCROLL, "Scroll Lock"},
    {VK_OEM_1, ";"},        {VK_OEM_PLUS, "="},        {VK_OEM_COMMA, ","},
    {VK_OEM_MINUS, "-"},    {VK_OEM_PERIOD, "."},      {VK_OEM_2, "/"},
    {VK_OEM_3, "`"},        {VK_OEM_4, "["},           {VK_OEM_5, "\\"},
    {VK_OEM_6, "]"},        {VK_OEM_7, "'"},
};

// US keyboard: the unshifted and shifted character of the punctuation keys.
struct Punct {
    int vk;
    char plain;
    // 0 when Shift gives no other character, as for the space bar. UsLayoutKeyScan tests for this,
    // so that a zero character does not match the space bar.
    char shifted;
};
constexpr Punct kPunct[] = {
    {VK_OEM_1, ';', ':'},      {VK_OEM_PLUS, '=', '+'}, {VK_OEM_COMMA, ',', '<'}, {VK_OEM_MINUS, '-', '_'},
    {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},    {VK_OEM_3, '`', '~'},     {VK_OEM_4, '[', '{'},
    {VK_OEM_5, '\\', '|'},     {VK_OEM_6, ']', '}'},    {VK_OEM_7, '\'', '"'},    {VK_SPACE, ' ', 0},
};
// The position is the digit on the same key: index 0 holds ')' and index 8 holds '*'.
constexpr char kShiftedDigits[] = ")!@#$%^&*(";

// Scan codes of set 1 for the keys that have one.
int ScanOf(int vk) {
    // Built once, on the first call. Entries that are not set stay 0, which means that the key has
    // no scan code here.
    static const std::array<BYTE, 256> table = [] {
        std::array<BYTE, 256> t{};
        const char* row1 = "1234567890";
        // Digits and capital letters have their ASCII code as virtual-key code, so the characters
        // index the table directly. Scan codes rise along the row: '1' gets 0x02 and '0', the last
        // one, 0x0B.
        for (int i = 0; i < 10; ++i) t[static_cast<unsigned char>(row1[i])] = static_cast<BYTE>(0x02 + i);
        const char* q = "QWERTYUIOP";
        for (int i = 0; i < 10; ++i) t[static_cast<unsigned char>(q[i])] = static_cast<BYTE>(0x10 + i);
        const char* a = "ASDFGHJKL";
        for (int i = 0; i < 9; ++i) t[static_cast<unsigned char>(a[i])] = static_cast<BYTE>(0x1E + i);
        const char* z = "ZXCVBNM";
        for (int i = 0; i < 7; ++i) t[static_cast<unsigned char>(z[i])] = static_cast<BYTE>(0x2C + i);
        t[VK_ESCAPE] = 0x01;
        t[VK_OEM_MINUS] = 0x0C;
        t[VK_OEM_PLUS] = 0x0D;
        t[VK_BACK] = 0x0E;
        t[VK_TAB] = 0x0F;
        t[VK_OEM_4] = 0x1A;
        t[VK_OEM_6] = 0x1B;
        t[VK_RETURN] = 0x1C;
        t[VK_CONTROL] = 0x1D;
        t[VK_OEM_1] = 0x27;
        t[VK_OEM_7] = 0x28;
        t[VK_OEM_3] = 0x29;
        t[VK_SHIFT] = 0x2A;
        t[VK_OEM_5] = 0x2B;
        t[VK_OEM_COMMA] = 0x33;
        t[VK_OEM_PERIOD] = 0x34;
        t[VK_OEM_2] = 0x35;
        t[VK_MULTIPLY] = 0x37;
        t[VK_MENU] = 0x38;
        t[VK_SPACE] = 0x39;
        t[VK_CAPITAL] = 0x3A;
        // F1 to F10 take the run 0x3B to 0x44. F11 and F12 lie outside that run and are set
        // separately below.
        for (int i = 0; i < 10; ++i) t[VK_F1 + i] = static_cast<BYTE>(0x3B + i);
        t[VK_NUMLOCK] = 0x45;
        t[VK_SCROLL] = 0x46;
        // A navigation key and the keypad key with the same function share a scan code; only the
        // extended bit of the key message tells them apart. The reverse search in MapVirtualKey
        // finds the lower virtual-key code first, so 0x47 gives VK_HOME (0x24) and not VK_NUMPAD7
        // (0x67).
        t[VK_HOME] = t[VK_NUMPAD7] = 0x47;
        t[VK_UP] = t[VK_NUMPAD8] = 0x48;
        t[VK_PRIOR] = t[VK_NUMPAD9] = 0x49;
        t[VK_SUBTRACT] = 0x4A;
        t[VK_LEFT] = t[VK_NUMPAD4] = 0x4B;
        t[VK_NUMPAD5] = 0x4C;
        t[VK_RIGHT] = t[VK_NUMPAD6] = 0x4D;
        t[VK_ADD] = 0x4E;
        t[VK_END] = t[VK_NUMPAD1] = 0x4F;
        t[VK_DOWN] = t[VK_NUMPAD2] = 0x50;
        t[VK_NEXT] = t[VK_NUMPAD3] = 0x51;
        t[VK_INSERT] = t[VK_NUMPAD0] = 0x52;
        t[VK_DELETE] = t[VK_DECIMAL] = 0x53;
        t[VK_F11] = 0x57;
        t[VK_F12] = 0x58;
        t[VK_DIVIDE] = 0x35;
        return t;
    }();
    // A code outside the table gets 0 too, the same answer as a key without a scan code.
    return (vk >= 0 && vk < 256) ? table[static_cast<size_t>(vk)] : 0;
}

}  // namespace

// Records a press or release for GetKeyState. Codes outside 1 to 255 are ignored, which keeps the
// index within the table.
void SetKeyDown(int vk, bool down) {
    if (vk <= 0 || vk > 255) return;
    BYTE& k = g_keys[static_cast<size_t>(vk)];
    // Only a change from up to down toggles, so auto-repeat leaves the bit alone. Starting from
    // 0x00, a press gives 0x81, the release 0x01, the next press 0x80 and its release 0x00. The
    // test must come before the down bit is set, or no press would look new.
    if (down && !(k & 0x80)) k ^= 0x01;  // each press toggles
    k = static_cast<BYTE>(down ? (k | 0x80) : (k & ~0x80));
    auto side = [&](int general, int left) {
        // left + 1 is the right-hand key: VK_RSHIFT is 0xA1, VK_LSHIFT 0xA0. The general code
        // passed on is not itself a left or right code, so the recursion ends after one level.
        if (vk == left || vk == left + 1) SetKeyDown(general, down);
    };
    side(VK_SHIFT, VK_LSHIFT);
    side(VK_CONTROL, VK_LCONTROL);
    side(VK_MENU, VK_LMENU);
}

// Overwrites the down bit of the general Shift, Ctrl and Alt entries with Qt's flags, whatever
// SetKeyDown recorded before. The toggle bit and the separate left and right entries stay as they
// are.
void SyncModifiers(Qt::KeyboardModifiers m) {
    auto set = [](int vk, bool down) {
        BYTE& k = g_keys[static_cast<size_t>(vk)];
        k = static_cast<BYTE>(down ? (k | 0x80) : (k & ~0x80));
    };
    set(VK_SHIFT, m & Qt::ShiftModifier);
    set(VK_CONTROL, m & Qt::ControlModifier);
    set(VK_MENU, m & Qt::AltModifier);
}

int ScanCodeOf(int vk) { return ScanOf(vk); }

// Gives the virtual-key code of a Qt key as on a US keyboard, or 0 when there is none. Qt names
// the symbol and not the physical key, so both symbols of a punctuation key lead to the same code.
// The keypad modifier separates keys that Qt gives the same name, and EXTENDED receives the value
// for the extended-key bit.
int VirtualKeyOf(int key, Qt::KeyboardModifiers mods, quint32, bool* extended) {
    bool ext = false;
    int vk = 0;
    const bool keypad = mods & Qt::KeypadModifier;
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        vk = 'A' + (key - Qt::Key_A);
    } else if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        // Key_7 gives VK_NUMPAD7 (0x67) from the keypad and '7' (0x37) from the main row.
        vk = keypad ? VK_NUMPAD0 + (key - Qt::Key_0) : '0' + (key - Qt::Key_0);
    } else if (key >= Qt::Key_F1 && key <= Qt::Key_F24) {
        // Both number ranges are consecutive: F24 gives 0x70 + 23 = 0x87, which is VK_F24.
        vk = VK_F1 + (key - Qt::Key_F1);
    } else {
        switch (key) {
            case Qt::Key_Backspace:
                vk = VK_BACK;
                break;
            case Qt::Key_Tab:
            // Qt reports Shift+Tab as Key_Backtab; it is still the Tab key.
            case Qt::Key_Backtab:
                vk = VK_TAB;
                break;
            case Qt::Key_Return:
                vk = VK_RETURN;
                break;
            // Qt's name for the Enter key of the keypad. It shares VK_RETURN with the main key, so
            // the extended bit is what sets it apart; GetKeyNameText then says "Num Enter".
            case Qt::Key_Enter:
                vk = VK_RETURN;
                ext = true;
                break;
            case Qt::Key_Shift:
                vk = VK_SHIFT;
                break;
            case Qt::Key_Control:
                vk = VK_CONTROL;
                break;
            case Qt::Key_Alt:
                vk = VK_MENU;
                break;
            case Qt::Key_Pause:
                vk = VK_PAUSE;
                break;
            case Qt::Key_CapsLock:
                vk = VK_CAPITAL;
                break;
            case Qt::Key_Escape:
                vk = VK_ESCAPE;
                break;
            case Qt::Key_Space:
                vk = VK_SPACE;
                break;
            // For the navigation keys from here on, the separate block is extended and the keypad
            // is not. Keypad keys get their VK_NUMPAD code even when Qt reports the navigation
            // function: keypad Home gives VK_NUMPAD7.
            case Qt::Key_PageUp:
                vk = keypad ? VK_NUMPAD9 : VK_PRIOR;
                ext = !keypad;
                break;
            case Qt::Key_PageDown:
                vk = keypad ? VK_NUMPAD3 : VK_NEXT;
                ext = !keypad;
                break;
            case Qt::Key_End:
                vk = keypad ? VK_NUMPAD1 : VK_END;
                ext = !keypad;
                break;
            case Qt::Key_Home:
                vk = keypad ? VK_NUMPAD7 : VK_HOME;
                ext = !keypad;
                break;
            case Qt::Key_Left:
                vk = keypad ? VK_NUMPAD4 : VK_LEFT;
                ext = !keypad;
                break;
            case Qt::Key_Up:
                vk = keypad ? VK_NUMPAD8 : VK_UP;
                ext = !keypad;
                break;
            case Qt::Key_Right:
                vk = keypad ? VK_NUMPAD6 : VK_RIGHT;
                ext = !keypad;
                break;
            case Qt::Key_Down:
                vk = keypad ? VK_NUMPAD2 : VK_DOWN;
                ext = !keypad;
                break;
            case Qt::Key_Clear:
                vk = keypad ? VK_NUMPAD5 : VK_CLEAR;
                break;
            case Qt::Key_Insert:
                vk = keypad ? VK_NUMPAD0 : VK_INSERT;
                ext = !keypad;
                break;
            case Qt::Key_Delete:
                vk = keypad ? VK_DECIMAL : VK_DELETE;
                ext = !keypad;
                break;
            case Qt::Key_Print:
                vk = VK_SNAPSHOT;
                break;
            case Qt::Key_Help:
                vk = VK_HELP;
                break;
            case Qt::Key_Menu:
                vk = VK_APPS;
                ext = true;
                break;
            case Qt::Key_NumLock:
                vk = VK_NUMLOCK;
                ext = true;
                break;
            case Qt::Key_ScrollLock:
                vk = VK_SCROLL;
                break;
            // Outside the keypad, '*' is Shift+8 on a US keyboard, so the key is '8'.
            case Qt::Key_Asterisk:
                vk = keypad ? VK_MULTIPLY : '8';
                break;
            case Qt::Key_Plus:
                vk = keypad ? VK_ADD : VK_OEM_PLUS;
                break;
            case Qt::Key_Minus:
                vk = keypad ? VK_SUBTRACT : VK_OEM_MINUS;
                break;
            case Qt::Key_Period:
                vk = keypad ? VK_DECIMAL : VK_OEM_PERIOD;
                break;
            case Qt::Key_Slash:
                vk = keypad ? VK_DIVIDE : VK_OEM_2;
                // The reverse of the navigation keys: here the keypad key is the extended one,
                // since it shares scan code 0x35 with the main slash key.
                ext = keypad;
                break;
            case Qt::Key_Comma:
                vk = keypad ? VK_SEPARATOR : VK_OEM_COMMA;
                break;
            case Qt::Key_Semicolon:
            case Qt::Key_Colon:
                vk = VK_OEM_1;
                break;
            case Qt::Key_Equal:
                vk = VK_OEM_PLUS;
                break;
            case Qt::Key_Less:
                vk = VK_OEM_COMMA;
                break;
            case Qt::Key_Underscore:
                vk = VK_OEM_MINUS;
                break;
            case Qt::Key_Greater:
                vk = VK_OEM_PERIOD;
                break;
            case Qt::Key_Question:
                vk = VK_OEM_2;
                break;
            case Qt::Key_QuoteLeft:
            case Qt::Key_AsciiTilde:
                vk = VK_OEM_3;
                break;
            case Qt::Key_BracketLeft:
            case Qt::Key_BraceLeft:
                vk = VK_OEM_4;
                break;
            case Qt::Key_Backslash:
            case Qt::Key_Bar:
                vk = VK_OEM_5;
                break;
            case Qt::Key_BracketRight:
            case Qt::Key_BraceRight:
                vk = VK_OEM_6;
                break;
            case Qt::Key_Apostrophe:
            case Qt::Key_QuoteDbl:
                vk = VK_OEM_7;
                break;
            // The shifted digits lead back to their digit key, in step with kShiftedDigits. '*' is
            // missing here because it has its own case above.
            case Qt::Key_Exclam:
                vk = '1';
                break;
            case Qt::Key_At:
                vk = '2';
                break;
            case Qt::Key_NumberSign:
                vk = '3';
                break;
            case Qt::Key_Dollar:
                vk = '4';
                break;
            case Qt::Key_Percent:
                vk = '5';
                break;
            case Qt::Key_AsciiCircum:
                vk = '6';
                break;
            case Qt::Key_Ampersand:
                vk = '7';
                break;
            case Qt::Key_ParenLeft:
                vk = '9';
                break;
            case Qt::Key_ParenRight:
                vk = '0';
                break;
            default:
                vk = 0;
                break;
        }
    }
    // Callers that do not need the extended bit may pass null.
    if (extended) *extended = ext;
    return vk;
}

void SetKeyStateForTest(int vk, bool down) { SetKeyDown(vk, down); }

}  // namespace ly

SHORT GetKeyState(int vk) {
    if (vk <= 0 || vk > 255) return 0;
    BYTE k = ly::g_keys[static_cast<size_t>(vk)];
    // The down bit moves from 0x80 to 0x8000, which makes the SHORT negative: a held key with its
    // toggle set (0x81) gives 0x8001.
    return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

// Asks Qt for the current modifiers and mouse buttons first, then falls back on the recorded
// table. A key therefore counts as down when either source says so, and the table alone decides
// for other keys or without an application object.
SHORT GetAsyncKeyState(int vk) {
    if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) {
        if (QGuiApplication::instance()) {
            Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
            bool down = (vk == VK_SHIFT && (m & Qt::ShiftModifier)) ||
                        (vk == VK_CONTROL && (m & Qt::ControlModifier)) ||
                        (vk == VK_MENU && (m & Qt::AltModifier));
            if (down) return static_cast<SHORT>(0x8000);
        }
    }
    if ((vk == VK_LBUTTON || vk == VK_RBUTTON || vk == VK_MBUTTON) && QGuiApplication::instance()) {
        Qt::MouseButtons b = QGuiApplication::mouseButtons();
        bool down = (vk == VK_LBUTTON && (b & Qt::LeftButton)) ||
                    (vk == VK_RBUTTON && (b & Qt::RightButton)) ||
                    (vk == VK_MBUTTON && (b & Qt::MiddleButton));
        if (down) return static_cast<SHORT>(0x8000);
    }
    // Keeps the down bit only; the toggle state is available from GetKeyState.
    return static_cast<SHORT>(GetKeyState(vk) & 0x8000);
}

SHORT VkKeyScan(char c) {
    // An installed layout answers for every character; the US table is not consulted after it,
    // even when it returns -1.
    if (const auto layout = ly::GetService<ly::KeyboardLayoutService>()) return layout(c);
    return ly::UsLayoutKeyScan(c);
}

// The low byte is the key, the high byte the shift state: 'a' gives 0x41, 'A' 0x141 and '?' 0x1BF.
// The tests run from letters and digits through punctuation to control characters, and the first
// match wins.
SHORT ly::UsLayoutKeyScan(char c) {
    unsigned char ch = static_cast<unsigned char>(c);
    if (ch >= 'a' && ch <= 'z') return static_cast<SHORT>(ch - 'a' + 'A');
    if (ch >= 'A' && ch <= 'Z') return static_cast<SHORT>(0x100 | ch);
    if (ch >= '0' && ch <= '9') return static_cast<SHORT>(ch);
    // '!' is at index 1 and gives 0x100 | 0x31 = 0x131.
    for (int i = 0; i < 10; ++i)
        if (static_cast<unsigned char>(ly::kShiftedDigits[i]) == ch)
            return static_cast<SHORT>(0x100 | ('0' + i));
    for (const auto& p : ly::kPunct) {
        if (p.plain == static_cast<char>(ch)) return static_cast<SHORT>(p.vk);
        if (p.shifted && p.shifted == static_cast<char>(ch)) return static_cast<SHORT>(0x100 | p.vk);
    }
    switch (ch) {
        case '\b':
            return VK_BACK;
        case '\t':
            return VK_TAB;
        case '\r':
            return VK_RETURN;
        case 27:
            return VK_ESCAPE;
        default:
            break;
    }
    // Control codes 1 to 26 are Ctrl with a letter: 1 gives 0x241 (Ctrl+A) and 10 gives 0x24A
    // (Ctrl+J).
    if (ch >= 1 && ch <= 26) return static_cast<SHORT>(0x200 | ('A' + ch - 1));
    return static_cast<SHORT>(-1);
}

UINT MapVirtualKey(UINT code, UINT type) {
    switch (type) {
        case MAPVK_VK_TO_VSC:
            return static_cast<UINT>(ly::ScanOf(static_cast<int>(code)));
        case MAPVK_VSC_TO_VK:
            // The search goes upwards, so the lowest virtual-key code wins where several keys
            // share a scan code. Code 0 must not match, since it marks the keys without a scan
            // code.
            for (int vk = 1; vk < 256; ++vk)
                if (static_cast<UINT>(ly::ScanOf(vk)) == code && code != 0) return static_cast<UINT>(vk);
            return 0;
        case MAPVK_VK_TO_CHAR:
            // Letters come back as capitals, because their virtual-key code is the capital's ASCII
            // code.
            if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z')) return code;
            // Gives the unshifted character: VK_OEM_2 gives '/', never '?'.
            for (const auto& p : ly::kPunct)
                if (static_cast<UINT>(p.vk) == code) return static_cast<unsigned char>(p.plain);
            if (code == VK_BACK || code == VK_TAB || code == VK_RETURN || code == VK_ESCAPE)
                return code == VK_ESCAPE ? 27 : code;
            return 0;
        default:
            return 0;
    }
}

// Works from the scan code and extended bit of LPARAM alone. Returns the length written without
// the final zero; a key without a name gives an empty string and 0.
int GetKeyNameText(LONG lParam, LPTSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    const int scan = (lParam >> 16) & 0xFF;
    const bool ext = (lParam >> 24) & 1;
    int vk = static_cast<int>(MapVirtualKey(static_cast<UINT>(scan), MAPVK_VSC_TO_VK));
    std::string name;
    // Scan codes 0x47 to 0x53 without the extended bit are keypad keys: 0x4F gives pad[8], "Num
    // 1", while the same code with the bit set goes on to VK_END and "End". 0x4A and 0x4E are
    // minus and plus, which take their names from kNames; the empty strings only hold their
    // places.
    if (!ext && scan >= 0x47 && scan <= 0x53 && scan != 0x4A && scan != 0x4E) {
        static const char* const pad[] = {"Num 7", "Num 8", "Num 9", "",      "Num 4", "Num 5",  "Num 6",
                                          "",      "Num 1", "Num 2", "Num 3", "Num 0", "Num Del"};
        name = pad[scan - 0x47];
    } else if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) {
        name = std::string(1, static_cast<char>(vk));
    } else if (vk >= VK_F1 && vk <= VK_F24) {
        name = "F" + std::to_string(vk - VK_F1 + 1);
    } else {
        for (const auto& k : ly::kNames)
            if (k.vk == vk) name = k.name;
        if (ext && vk == VK_RETURN) name = "Num Enter";
        if (ext && vk == VK_DIVIDE) name = "Num /";
    }
    // Cuts the name to leave room for the final zero: "Enter" with SIZE 4 becomes "Ent" and
    // returns 3. SIZE is at least 1 here, so size - 1 cannot wrap around.
    std::size_t n = std::min<std::size_t>(name.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

BOOL GetCursorPos(LPPOINT p) {
    if (!p) return FALSE;
    // Without an application object the position is (0, 0), and the call still succeeds.
    QPoint q = QGuiApplication::instance() ? QCursor::pos() : QPoint();
    p->x = q.x();
    p->y = q.y();
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    // Unlike GetCursorPos, this fails without an application object, as there is no cursor to
    // move.
    if (!QGuiApplication::instance()) return FALSE;
    QCursor::setPos(x, y);
    return TRUE;
}

// In milliseconds: the desktop's setting as Qt knows it, or 500 before there is an application
// object.
UINT GetDoubleClickTime() {
    return QGuiApplication::instance()
               ? static_cast<UINT>(QGuiApplication::styleHints()->mouseDoubleClickInterval())
               : 500;
}
