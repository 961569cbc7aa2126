#include "shell/startup_hooks.h"

#include "editing/palette_set.h"
#include "platform/dynlib.h"
#include "shell/main_frame.h"

namespace {
CString g_rememberedChordName;
}  // namespace

bool IsTwainInstalled() {
    HMODULE twain = ::LoadLibrary("TWAIN_32.DLL");
    if (!twain) return false;
    ::FreeLibrary(twain);
    return true;
}

bool LoadCustomInstrumentNames(const CString&) { return false; }

void SetRememberedGuitarChordName(const CString& name) { g_rememberedChordName = name; }
CString GetRememberedGuitarChordName() { return g_rememberedChordName; }

void SetMainFrameViewKind(int kind) {
    if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd())) frame->SetActiveViewKind(kind);
}
void PlacePalettes(int mode) { g_paletteSet.PlacePalettes(mode != 0); }
void SetRehearsalLetters(bool letters) { g_paletteSet.SetRehearsalLetters(letters); }
void OpenPlaybackConsole(CLyrano4Doc*) {}
CView* GetPlaybackConsoleView(CLyrano4Doc*) { return nullptr; }
void NotifyMidiConsole(CLyrano4Doc*, int, CHint*) {}
