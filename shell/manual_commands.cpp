// The Help menu's manuals: the manual on this computer, and the maker's pages on line when the
// string table holds their addresses.
#include <filesystem>
#include <string>

#include "platform/commdlg.h"
#include "platform/cstring.h"
#include "platform/desktop.h"
#include "platform/stringtable.h"
#include "shell/lyrano_app.h"

namespace {

constexpr UINT kInteractiveManualOnline = 331;
constexpr UINT kManualOnline = 334;
constexpr UINT kManualOnMyComputer = 335;
constexpr UINT kCheckForUpdates = 336;
// The manual's file name and the addresses of the online manual, the interactive manual and the
// updates page.
constexpr UINT kManualFileName = 1177;
constexpr UINT kInteractiveManualAddress = 1178;
constexpr UINT kManualAddress = 1188;
constexpr UINT kUpdatesAddress = 63042;
// The manual's path as last chosen.
constexpr std::int32_t kManualFolderSetting = 1538;

void OpenWithShell(const std::string& what) {
    CWnd* main = AfxGetMainWnd();
    ::ShellExecute(main ? main->GetSafeHwnd() : nullptr, "open", what.c_str(), nullptr, nullptr,
                   SW_SHOWNORMAL);
}

}  // namespace

void CLyrano4App::MapManualCommands() {
    const std::pair<UINT, UINT> addresses[] = {
        {kInteractiveManualOnline, kInteractiveManualAddress},
        {kManualOnline, kManualAddress},
        {kCheckForUpdates, kUpdatesAddress},
    };
    for (const auto& entry : addresses)
        MapCommand(entry.first, [this, address = entry.second] {
            const auto text = ly::LoadStringById(address);
            if (!text || text->empty()) return;
            BeginWaitCursor();
            OpenWithShell(*text);
            EndWaitCursor();
        });
    MapCommand(kManualOnMyComputer, [this] { OnManualOnMyComputer(); });
}

void CLyrano4App::OnManualOnMyComputer() {
    const std::string name = ly::LoadStringById(kManualFileName).value_or("");
    const std::filesystem::path programFolder(g_strProgramFolder.str());
    std::error_code error;
    if (!name.empty() && std::filesystem::is_regular_file(programFolder / name, error)) {
        OpenWithShell((programFolder / name).string());
        return;
    }
    // The setting holds the manual's path as last chosen; the dialog starts in its folder.
    std::string folder = std::filesystem::path(GetSettingString(kManualFolderSetting)).parent_path().string();
    if (folder.empty()) folder = programFolder.string();
    CFileDialog dialog(TRUE, "pdf", name.c_str(), OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, "PDF|*.pdf||",
                       AfxGetMainWnd());
    dialog.m_ofn.lpstrInitialDir = folder.c_str();
    if (dialog.DoModal() != IDOK) return;
    const std::string chosen = dialog.GetPathName().str();
    SetSettingString(kManualFolderSetting, chosen);
    OpenWithShell(chosen);
}
