/*
 * Shows the step-recording keypad and turns its buttons, keys and menu commands into step commands
 * for the recorder. Button presses arrive through OnNotify, keys and posted commands through
 * StepKeypadPreTranslate, and both end in SendToRecorder. The recorder is looked up anew for each
 * message, so the window keeps no pointer to it. The key codes in the button table and in
 * StepKeyToCommand have to agree, or a key would light one button and send another's command.
 */
#include "dialogs/step_keypad.h"

#include "midi/model/midi_services.h"
#include "midi/performance/player.h"
#include "platform/input.h"

namespace {

// A button's rectangle in the picture, the command it sends and the key that presses it. ctrl
// separates buttons sharing a key: VK_LEFT is 324 alone and 326 with Ctrl.
struct Button {
    int left, top, right, bottom, command, key, ctrl;
};

// Buttons 0-12 are the note values.
constexpr Button kKeypadButtons[CStepRecWnd::kButtons] = {
    {150, 14, 199, 49, 310, VK_DIVIDE, 0},    {200, 14, 249, 49, 311, VK_MULTIPLY, 0},
    {250, 14, 298, 49, 312, VK_SUBTRACT, 0},  {101, 50, 149, 99, 313, VK_NUMPAD7, 0},
    {150, 50, 199, 99, 314, VK_NUMPAD8, 0},   {200, 50, 249, 99, 315, VK_NUMPAD9, 0},
    {101, 101, 149, 149, 320, VK_NUMPAD4, 0}, {150, 101, 199, 149, 321, VK_NUMPAD5, 0},
    {200, 101, 249, 149, 322, VK_NUMPAD6, 0}, {101, 150, 149, 199, 317, VK_NUMPAD1, 0},
    {150, 150, 199, 199, 318, VK_NUMPAD2, 0}, {200, 150, 249, 199, 319, VK_NUMPAD3, 0},
    {101, 200, 199, 234, 316, VK_NUMPAD0, 0}, {200, 200, 249, 234, 323, VK_DECIMAL, 0},
    {8, 53, 37, 80, 324, VK_LEFT, 0},         {58, 53, 87, 80, 325, VK_RIGHT, 0},
    {250, 126, 298, 234, 325, VK_RETURN, 0},  {8, 152, 37, 179, 326, VK_LEFT, 1},
    {58, 152, 87, 179, 327, VK_RIGHT, 1},     {250, 50, 298, 124, 327, VK_ADD, 0},
};

bool IsStepCommand(int id) {
    return id >= CMidiRecorder::kFirstStepCode && id <= CMidiRecorder::kLastStepCode;
}
// GetKeyState sets the high bit while the key is down, which makes its signed result negative.
bool CtrlHeld() { return ::GetKeyState(VK_CONTROL) < 0; }

// The recorder of the playback window's current player, or null.
CMidiRecorder* CurrentRecorder() {
    // Each link may be missing: no playback window, no current player, or one that is not a
    // CMidiPlayer.
    ly::IMidiPlayback* playback = ly::GetMidiPlayback();
    auto* player = playback ? dynamic_cast<CMidiPlayer*>(playback->GetCurrentPlayer()) : nullptr;
    return player ? player->GetRecorder() : nullptr;
}

}  // namespace

CStepRecWnd::CStepRecWnd() {
    CreateWithBitmap(kTitle, kCheckText, kBitmap, FALSE);
    for (const Button& b : kKeypadButtons)
        GetPicture().AddButton(b.left, b.top, b.right, b.bottom, b.command, b.key, b.ctrl);
}

void CStepRecWnd::ShowKeypad() {
    // The window appears without being activated, so the keyboard focus stays where it was. Once
    // its box is checked, it is no longer shown.
    if (m_hWnd && !GetCheck()) ShowWindow(SW_SHOWNOACTIVATE);
}

void CStepRecWnd::CloseKeypad() {
    GetPicture().PressKey(0, 0, FALSE);
    KeepCheckAndHide();
}

void CStepRecWnd::SendToRecorder(int command) {
    CMidiRecorder* recorder = CurrentRecorder();
    // The command is dropped when the current recorder uses another keypad or none.
    if (recorder && recorder->GetKeypad() == static_cast<IStepKeypad*>(this)) recorder->StepAdvance(command);
}

BOOL CStepRecWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    // The notification code is itself the command, so only codes in the step range are passed on;
    // the base class still gets every notification.
    if (hdr && IsStepCommand(static_cast<int>(hdr->code))) SendToRecorder(static_cast<int>(hdr->code));
    return CCheckedWindow::OnNotify(wParam, lParam, result);
}

BOOL CStepRecWnd::PreTranslateMessage(MSG* msg) {
    if (StepKeypadPreTranslate(msg)) return TRUE;
    return CCheckedWindow::PreTranslateMessage(msg);
}

// The code may be a virtual key or a WM_CHAR character, and some values coincide: 'a' is 0x61, the
// same as VK_NUMPAD1. 0 means the key is not a step key.
int StepKeyToCommand(int code) {
    switch (code) {
        case VK_LEFT:  // also '%'
            return CtrlHeld() ? 326 : 324;
        case VK_RIGHT:  // also '\''
            return CtrlHeld() ? 327 : 325;
        case VK_RETURN:
            return 325;
        case VK_ADD:  // also 'k'
            return 327;
        case VK_DELETE:   // also '.'
        case VK_DECIMAL:  // also 'n'
            return 323;
        case '9':
        case VK_NUMPAD9:  // also 'i'
            return 315;
        case VK_NUMPAD0:  // also '`'
            return 316;
        case VK_NUMPAD1:  // 'a' to 'f' for keypad 1 to 6
        case VK_NUMPAD2:
        case VK_NUMPAD3:
        case VK_NUMPAD4:
        case VK_NUMPAD5:
        case VK_NUMPAD6:
            // Relies on keypad codes and commands both being consecutive: VK_NUMPAD4 gives 317 + 3
            // = 320, as in the button table.
            return 317 + (code - VK_NUMPAD1);
        case VK_NUMPAD7:  // also 'g'
            return 313;
        case VK_NUMPAD8:  // also 'h'
            return 314;
        case VK_MULTIPLY:  // also 'j'
            return 311;
        case VK_SUBTRACT:  // also 'm'
            return 312;
        case VK_DIVIDE:  // also 'o'
            return 310;
        default:
            return 0;
    }
}

BOOL StepKeypadPreTranslate(MSG* msg) {
    if (!msg) return FALSE;
    CMidiRecorder* recorder = CurrentRecorder();
    auto* keypad = recorder ? dynamic_cast<CStepRecWnd*>(recorder->GetKeypad()) : nullptr;
    // Outside step recording every key goes on to the windows.
    if (!keypad || !recorder->IsStepRecording()) return FALSE;
    switch (msg->message) {
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_CHAR: {
            const int code = static_cast<int>(msg->wParam);
            const int command = StepKeyToCommand(code);
            if (!command) return FALSE;
            // Key-up only releases the button in the picture; the command goes out on key-down or
            // character. Returning TRUE stops the message before it is translated, so a handled
            // key-down produces no WM_CHAR that would send the command twice.
            keypad->GetPicture().PressKey(code, CtrlHeld() ? 1 : 0, msg->message != WM_KEYUP);
            if (msg->message != WM_KEYUP) keypad->SendToRecorder(command);
            return TRUE;
        }
        case WM_COMMAND: {
            const int id = LOWORD(msg->wParam);
            // Other commands go on to their usual handlers.
            if (!IsStepCommand(id)) return FALSE;
            keypad->SendToRecorder(id);
            return TRUE;
        }
        default:
            return FALSE;
    }
}

// The recorder argument is not needed, since commands look up the current recorder. No pointer to
// the new window is kept here.
IStepKeypad* MakeStepKeypad(CMidiRecorder*) { return new CStepRecWnd; }
