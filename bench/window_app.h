#pragma once
// The program as the benchmarks of its windows run it: its settings, templates and main window,
// one for the whole run, its windows closed when the main thread ends (before the windowing
// system goes).
#include "platform/app.h"
#include "platform/interaction.h"
#include "platform/messages.h"
#include "platform/profile.h"
#include "shell/lyrano_app.h"
#include "shell/main_frame.h"
#include "tests/shell/score_app_setup.h"

namespace bench {

struct WindowApp {
    // The main window WIDTH x HEIGHT pixels.
    WindowApp(int width, int height) {
        static int argc = 1;
        static char name[] = "lyrano_bench";
        static char* argv[] = {name, nullptr};
        ly::InitTestApplication(argc, argv);
        lytest::PrepareScoreApp(app);
        frame = lytest::OpenMainFrame(app);
        if (frame) frame->MoveWindow(0, 0, width, height);
    }
    // The documents and windows close; the application object goes while the windowing system
    // is still there.
    void Close() {
        app.CloseAllDocuments(TRUE);
        if (frame) frame->DestroyWindow();
        app.m_pMainWnd = nullptr;
        ly::PumpMessages();
        CWnd::DeleteTempMap();
        ly::ShutdownApplication();
    }

    ly::ScopedMemoryProfile profile;
    ly::ScriptedInteractions script;
    CLyrano4App app;
    CMainFrame* frame = nullptr;
};

// The one T (a WindowApp) of the run, made on first use.
template <class T>
T& SharedWindowApp() {
    static T* app = nullptr;
    if (!app) {
        app = new T();
        thread_local struct Closer {
            ~Closer() { app->Close(); }
        } closer;
        (void)closer;
    }
    return *app;
}

}  // namespace bench
