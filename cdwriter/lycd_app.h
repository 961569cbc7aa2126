#pragma once
// The CD writer's application object: its settings and the host's callback, one object for the
// whole library (LycdApp). The program's own CWinApp stays the process's application: this one
// only keeps what the library needs from load to unload.
//
// The settings live in the profile of the maker "Halvorn" and the library "LYCD" (the file
// Halvorn/LYCD.ini in the user's config folder), section string 145 ("Settings").
#include <memory>
#include <string>

#include "platform/cstring.h"
#include "platform/messages.h"
#include "platform/profile.h"
#include "platform/wintypes.h"

// int callback(const char* scorePath, const char* midiPath): writes the score as a Standard
// MIDI File; non-zero on success.
using LycdHostCallback = int (*)(const char* scorePath, const char* midiPath);

class CLYCDApp {
public:
    CLYCDApp();

    LycdHostCallback callback = nullptr;
    int Drive = 0;
    CString Directory;
    int ShowDriveNotSupportedError = 0;
    int ShowNoDX8Error = 0;
    int ShowM2WDisabled = 0;
    // Not stored: on whenever the library is loaded.
    int ShowDuplicateHint = 1;
    int ShowQuestionENFtoWAV = 0;

    // At library load: reads the settings.
    void InitInstance();
    // At library unload: writes them.
    void ExitInstance();
    void LoadSettings();
    void SaveSettings();
    // The assignments of LYCD_DefaultSettings, without writing.
    void SetDefaultSettings();
    // LYCD_Run: reads the settings, keeps CALLBACK (a null one keeps the one given before), runs
    // the main dialog and writes the settings.
    void Run(HWND parent, LycdHostCallback callback, const char* const* paths);
    // Runs the main dialog over PARENT (may be null) with the host's paths (may be null).
    void RunMainDialog(HWND parent, const char* const* paths);

    // The folder of the library file.
    static CString LibraryFolder();
    // The settings store: the profile file, read afresh, unless a test gave another.
    std::shared_ptr<ly::ProfileStore> Store();
    void SetStore(std::shared_ptr<ly::ProfileStore> store) { store_ = std::move(store); }

private:
    std::shared_ptr<ly::ProfileStore> store_;
};

CLYCDApp& LycdApp();

// The part of PATH before its last separator ('\\' or '/'); the whole path when it has none.
CString GetPathFolder(const CString& path);
