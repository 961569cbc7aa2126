#include "shell/startup_hooks.h"

#include "platform/dynlib.h"

namespace {
CString g_rememberedChordName;
}  // namespace

bool IsTwainInstalled() {
    HMODULE twain = ::LoadLibrary("TWAIN_32.DLL");
    if (!twain) return false;
    ::FreeLibrary(twain);
    return true;
}

void RecoverAutosavedFiles() {}

bool LoadCustomInstrumentNames(const CString&) { return false; }

void SetRememberedGuitarChordName(const CString& name) { g_rememberedChordName = name; }
CString GetRememberedGuitarChordName() { return g_rememberedChordName; }

BOOL StepKeypadPreTranslate(MSG*) { return FALSE; }
