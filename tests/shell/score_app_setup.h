#pragma once
// The program prepared as the tests and benchmarks of its windows use it: the services score
// documents use, the settings and templates, and a shown main window.
#include "layout/page_flow.h"
#include "midi/model/score_link.h"
#include "operations/properties.h"
#include "platform/services.h"
#include "shell/lyrano_app.h"
#include "shell/main_frame.h"
#include "symbols/register.h"

namespace lytest {

// The services score documents use, and APP as the program with its settings and templates.
inline bool PrepareScoreApp(CLyrano4App& app) {
    ly::RegisterSymbolClasses();
    ly::InstallPageLayout();
    ly::InstallScoreMidiLink();
    g_pApp = &app;
    ly::SetService<ly::ProgramSettingsService>(&app);
    app.BuildProgramPreferences();
    app.RegisterProgramSettings();
    app.InstallClipboardServices();
    return app.CreateDocTemplates();
}

// APP's main window, shown; null when it could not be made.
inline CMainFrame* OpenMainFrame(CLyrano4App& app) {
    auto* frame = new CMainFrame;
    if (!frame->LoadFrame(128)) return nullptr;
    app.m_pMainWnd = frame;
    frame->ShowWindow(SW_SHOW);
    return frame;
}

}  // namespace lytest
