// The library's entry points and its load and unload.
#include "cdwriter/lycd_app.h"

#define LYCD_EXPORT extern "C" __attribute__((visibility("default")))

// Shows the CD writer over PARENT with the host's score PATHS (null-terminated, or null). A null
// CALLBACK keeps the one an earlier call gave.
LYCD_EXPORT void LYCD_Run(HWND parent, LycdHostCallback callback, const char* const* paths) {
    LycdApp().Run(parent, callback, paths);
}

LYCD_EXPORT void LYCD_DefaultSettings() {
    CLYCDApp& app = LycdApp();
    app.SetDefaultSettings();
    app.SaveSettings();
}

namespace {

// Load and unload of the library: the application object starts and ends with it.
struct LibraryLifetime {
    LibraryLifetime() { LycdApp().InitInstance(); }
    ~LibraryLifetime() { LycdApp().ExitInstance(); }
} lifetime;

}  // namespace
