/*
 * Plain functions through which other code reaches the main frame, the palette set and the
 * playback console. The console is looked up through a service at each call, so nothing here holds
 * a pointer to it; the remembered chord name is the only state kept. The document functions
 * compare MIDI objects to decide whether the console concerns them, and only OpenPlaybackConsole
 * switches it or makes one.
 */
#include "shell/startup_hooks.h"

#include "editing/palette_set.h"
#include "platform/dynlib.h"
#include "shell/lyrano_doc.h"
#include "shell/main_frame.h"

namespace {
CString g_rememberedChordName;
}  // namespace

void SetRememberedGuitarChordName(const CString& name) { g_rememberedChordName = name; }
CString GetRememberedGuitarChordName() { return g_rememberedChordName; }

void SetMainFrameViewKind(int kind) {
    if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd())) frame->SetActiveViewKind(kind);
}
void PlacePalettes(int mode) { g_paletteSet.PlacePalettes(mode != 0); }
void SetRehearsalLetters(bool letters) { g_paletteSet.SetRehearsalLetters(letters); }

IPlaybackConsole* GetPlaybackConsole() {
    const auto hooks = ly::GetService<ly::PlaybackConsoleService>();
    return hooks && hooks->current ? hooks->current() : nullptr;
}

IPlaybackConsole* GetPlaybackConsoleOf(CLyrano4Doc* document) {
    CMidi* midi = document ? document->GetMidi() : nullptr;
    IPlaybackConsole* console = midi ? GetPlaybackConsole() : nullptr;
    // A document without MIDI never matches, even if the console shows none either.
    return console && console->GetMidi() == midi ? console : nullptr;
}

void OpenPlaybackConsole(CLyrano4Doc* document) {
    CMidi* midi = document ? document->GetMidi() : nullptr;
    if (!midi) return;
    IPlaybackConsole* console = GetPlaybackConsole();
    if (console) {
        if (console->GetMidi() != midi) console->SetMidi(midi);
    } else if (const auto hooks = ly::GetService<ly::PlaybackConsoleService>(); hooks && hooks->create) {
        console = hooks->create(midi);
    }
    // Still null when no service or no create function is installed; the request then does
    // nothing.
    if (console) console->Show();
}

CView* GetPlaybackConsoleView(CLyrano4Doc* document) {
    IPlaybackConsole* console = GetPlaybackConsoleOf(document);
    return console ? console->GetView() : nullptr;
}

void NotifyMidiConsole(CLyrano4Doc* document, int code, CHint* hint) {
    if (IPlaybackConsole* console = GetPlaybackConsoleOf(document)) console->OnMidiNotify(code, hint);
}
