#include "shell/lyrano_app.h"

#include "layout/page_flow.h"
#include "midi/model/score_link.h"
#include "midi/performance/midi_library.h"
#include "platform/interaction.h"
#include "shell/main_frame.h"
#include "symbols/register.h"

namespace {
constexpr UINT kMainFrameResource = 128;
}  // namespace

CLyrano4App::CLyrano4App() : CWinApp(ly::ApplicationTitle().c_str()) {}

BOOL CLyrano4App::InitInstance() {
    ly::RegisterSymbolClasses();
    ly::InstallPageLayout();
    ly::InstallScoreMidiLink();
    SetRegistryKey("Halvorn");
    LoadStdProfileSettings(4);
    auto* frame = new CMainFrame;
    // A frame whose window could not be made has deleted itself with its window.
    if (!frame->LoadFrame(kMainFrameResource)) return FALSE;
    m_pMainWnd = frame;
    frame->DragAcceptFiles();
    frame->ShowWindow(m_nCmdShow);
    frame->UpdateWindow();
    // The timer library's messages go to the main frame until a playback window exists; a
    // library that cannot be loaded has been reported and start-up goes on without playback.
    LoadMidiLibrary(frame->GetSafeHwnd());
    return TRUE;
}

int CLyrano4App::ExitInstance() {
    FreeMidiLibrary();
    return CWinApp::ExitInstance();
}

CMainFrame* CLyrano4App::MainFrame() const { return dynamic_cast<CMainFrame*>(m_pMainWnd); }
