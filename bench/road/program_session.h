#pragma once
// The program as a musician starts it, headless: the About box and the task window answered,
// commands sent to the main window, Save As through its dialog, everything closed at the end.
#include <string>

#include "platform/interaction.h"
#include "platform/messages.h"
#include "shell/lyrano_app.h"
#include "shell/main_frame.h"

namespace lyroad {

struct ProgramSession {
    static constexpr int kAboutBox = 100;
    static constexpr int kTaskWindow = 348;
    static constexpr int kFileName = 1152;
    static constexpr int kFileType = 1136;

    ly::ScriptedInteractions script;
    CLyrano4App app;
    CMainFrame* frame = nullptr;

    bool Start() {
        script.QueueDialog(ly::DialogAnswer(kAboutBox).Press(IDOK));
        script.QueueDialog(ly::DialogAnswer(kTaskWindow).Press(IDCANCEL));
        if (!app.InitInstance()) return false;
        frame = app.MainFrame();
        if (!frame) return false;
        frame->MoveWindow(0, 0, 1280, 1024);
        frame->UpdateWindow();
        ly::PumpMessages();
        return true;
    }
    void Command(UINT id) {
        frame->SendMessage(WM_COMMAND, id, 0);
        ly::PumpMessages();
    }
    // Save As the active document to PATH as file type TYPE (0 the first of the dialog's list).
    void SaveAs(const std::string& path, int type) {
        script.QueueDialog(
            ly::DialogAnswer("FileSave").Select(kFileType, type).SetText(kFileName, path).Press(IDOK));
        Command(ID_FILE_SAVE_AS);
    }
    void End() {
        app.CloseAllDocuments(TRUE);
        app.ExitInstance();
        if (frame && ::IsWindow(frame->m_hWnd)) frame->DestroyWindow();
        app.m_pMainWnd = nullptr;
        ly::PumpMessages();
    }
};

}  // namespace lyroad
