#pragma once
// The step-time keypad: a window with a picture of the numeric keypad whose keys send the
// step-entry commands 310-327 to the current recorder, and the keyboard's way to the same
// commands while a recorder records in step time.
#include "dialogs/checked_window.h"
#include "midi/performance/recorder.h"
#include "platform/messages.h"

class CStepRecWnd : public CCheckedWindow, public IStepKeypad {
public:
    static constexpr UINT kTitle = 146;
    static constexpr UINT kCheckText = 145;
    static constexpr UINT kBitmap = 259;
    static constexpr int kButtons = 20;

    // Makes the window hidden, with the keypad's twenty buttons; when the window cannot be made,
    // the object still takes the keys.
    CStepRecWnd();

    // Shown unless the user asked not to see it again.
    void ShowKeypad() override;
    void CloseKeypad() override;
    // COMMAND to the current recorder, when this is its keypad.
    void SendToRecorder(int command);

protected:
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL PreTranslateMessage(MSG* msg) override;
};

// The keypad command of a virtual-key or character CODE (0 for none); the arrows read Ctrl from
// the keyboard state.
int StepKeyToCommand(int code);
// Keys, characters and commands 310-327 for the current recorder's keypad while the recorder
// records in step time; TRUE when it took MSG.
BOOL StepKeypadPreTranslate(MSG* msg);
// The recorder's maker of its keypad.
IStepKeypad* MakeStepKeypad(CMidiRecorder* recorder);
