/*
 * Keeps the library's settings in one shared object and moves them between memory and a profile
 * store. Loading and saving go through the same section name and keys, so what one writes the
 * other finds. A run reloads the settings, shows the modal dialog and saves once it closes. The
 * object is built on the first LycdApp call, and its settings hold stored values only after
 * LoadSettings.
 */
#include "cdwriter/lycd_app.h"

#include "cdwriter/lycd_main_dlg.h"
#include "cdwriter/lycd_resources.h"
#include "platform/dynlib.h"
#include "platform/wnd.h"

namespace {

constexpr UINT IDS_SETTINGS = 145;

std::string SettingsSection() {
    const CString s = LycdString(IDS_SETTINGS);
    return s.IsEmpty() ? std::string("Settings") : std::string(s.c_str());
}

// Takes the number at the start of the text and ignores what follows: "12x" gives 12. A missing
// key, text with no leading number, or one too large for long long gives FALLBACK.
int ReadInt(ly::ProfileStore& store, const std::string& section, const char* key, int fallback) {
    const auto text = store.ReadValue(section, key);
    if (!text) return fallback;
    try {
        std::size_t used = 0;
        const long long v = std::stoll(*text, &used);
        return used > 0 ? static_cast<int>(v) : fallback;
    } catch (...) {
        return fallback;
    }
}

}  // namespace

CLYCDApp::CLYCDApp() = default;

CLYCDApp& LycdApp() {
    static CLYCDApp app;
    return app;
}

// "/a/b.so" gives "/a", while "/b.so" gives an empty string, since the separator itself is
// dropped.
CString GetPathFolder(const CString& path) {
    const std::string& s = path.str();
    const std::size_t at = s.find_last_of("/\\");
    return at == std::string::npos ? path : CString(s.substr(0, at).c_str());
}

CString CLYCDApp::LibraryFolder() {
    // A static object's address lies inside this library, so the lookup by address finds the
    // library's file and not the host program's.
    static const int anchor = 0;
    return GetPathFolder(CString(ly::ModuleFilePathOf(&anchor).c_str()));
}

std::shared_ptr<ly::ProfileStore> CLYCDApp::Store() {
    // The file as it is now, like the registry it stands for: another program (or another load of
    // the library) may have written it since.
    if (store_) return store_;
    // Without a store from SetStore each call builds a new object, so loading and saving each hold
    // on to one throughout.
    return std::make_shared<ly::IniProfileStore>(ly::GetUserConfigFolder() + "/Halvorn/LYCD.ini");
}

void CLYCDApp::InitInstance() { LoadSettings(); }

void CLYCDApp::ExitInstance() { SaveSettings(); }

void CLYCDApp::LoadSettings() {
    auto store = Store();
    const std::string section = SettingsSection();
    const CString folder = LibraryFolder();
    Drive = ReadInt(*store, section, "Drive", 0);
    Directory = store->ReadValue(section, "Directory").value_or(folder.str()).c_str();
    ShowDriveNotSupportedError = ReadInt(*store, section, "ShowDriveNotSupportedError", 1);
    ShowNoDX8Error = ReadInt(*store, section, "ShowNoDX8Error", 1);
    ShowM2WDisabled = ReadInt(*store, section, "ShowM2WDisabled", 1);
    ShowQuestionENFtoWAV = ReadInt(*store, section, "ShowQuestionENFtoWAV", 1);
}

void CLYCDApp::SaveSettings() {
    auto store = Store();
    const std::string section = SettingsSection();
    store->BeginBatch();
    store->WriteValue(section, "Drive", std::to_string(Drive));
    store->WriteValue(section, "Directory", Directory.str());
    store->WriteValue(section, "ShowDriveNotSupportedError", std::to_string(ShowDriveNotSupportedError));
    store->WriteValue(section, "ShowNoDX8Error", std::to_string(ShowNoDX8Error));
    store->WriteValue(section, "ShowM2WDisabled", std::to_string(ShowM2WDisabled));
    store->WriteValue(section, "ShowQuestionENFtoWAV", std::to_string(ShowQuestionENFtoWAV));
    store->EndBatch();
}

void CLYCDApp::SetDefaultSettings() {
    Drive = 0;
    Directory = LibraryFolder();
    ShowDriveNotSupportedError = 1;
    ShowNoDX8Error = 1;
    ShowM2WDisabled = 1;
}

void CLYCDApp::Run(HWND parent, LycdHostCallback hostCallback, const char* const* paths) {
    // Overwrites stored settings changed only in memory, so defaults from SetDefaultSettings last
    // into a run only if saved first.
    LoadSettings();
    if (hostCallback) callback = hostCallback;
    RunMainDialog(parent, paths);
    // Kept now too, so that a second run in the same load starts from this one's choices.
    SaveSettings();
}

void CLYCDApp::RunMainDialog(HWND parent, const char* const* paths) {
    // Declared before the dialog so that it is destroyed after it and the resource scope spans the
    // dialog's whole life.
    CLYCDResourceScope scope;
    CLYCDMainDlg dialog(parent ? CWnd::FromHandle(parent) : nullptr);
    dialog.SetPaths(paths);
    dialog.DoModal();
}
