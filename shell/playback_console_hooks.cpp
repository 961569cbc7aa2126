// The playback console as the score documents reach it.
#include "midi/console/console_view_proxy.h"
#include "midi/console/mc_scroll_bar.h"
#include "midi/console/midi_console.h"
#include "shell/lyrano_app.h"
#include "shell/startup_hooks.h"

namespace {

// The open console seen through the documents' interface.
class ConsoleAccess : public IPlaybackConsole {
public:
    // Every method asks CMidiConsole::Get() afresh and stores nothing, so a call made while no
    // console exists does nothing or gives null.
    CMidi* GetMidi() const override {
        CMidiConsole* console = CMidiConsole::Get();
        return console ? console->GetMidi() : nullptr;
    }
    void SetMidi(CMidi* midi) override {
        if (CMidiConsole* console = CMidiConsole::Get()) console->SetMidi(midi);
    }
    // A console object may be there without its window; only one with a window handle is shown.
    void Show() override {
        CMidiConsole* console = CMidiConsole::Get();
        if (console && console->GetSafeHwnd()) console->ShowWindow(SW_SHOW);
    }
    void OnClose() override {
        if (CMidiConsole* console = CMidiConsole::Get()) console->OnClose();
    }
    void Destroy() override {
        if (CMidiConsole* console = CMidiConsole::Get()) console->Destroy();
    }
    CView* GetView() override {
        CMidiConsole* console = CMidiConsole::Get();
        return console ? console->GetProxy() : nullptr;
    }
    void OnMidiNotify(int code, CHint* hint) override {
        if (CMidiConsole* console = CMidiConsole::Get()) console->Notify(code, hint);
    }
};

// One object serves whichever console is current; callers share it and must not delete it.
ConsoleAccess g_access;

}  // namespace

void CLyrano4App::InstallPlaybackConsole() {
    RegisterMCScrollBarClass();
    auto hooks = std::make_shared<PlaybackConsoleHooks>();
    // Null tells the caller that no console is open, so g_access is handed out only while there is
    // one to reach.
    hooks->current = []() -> IPlaybackConsole* { return CMidiConsole::Get() ? &g_access : nullptr; };
    hooks->create = [](CMidi* midi) -> IPlaybackConsole* {
        // The caller gets g_access, not the new console. If the window cannot be made, the console
        // is taken down through Destroy() and the caller gets null.
        auto* console = new CMidiConsole(midi, nullptr);
        if (!console->Create(AfxGetMainWnd())) {
            console->Destroy();
            return nullptr;
        }
        return &g_access;
    };
    ly::SetService<ly::PlaybackConsoleService>(std::move(hooks));
}
