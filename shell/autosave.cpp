#include "shell/autosave.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/datafiles.h"
#include "platform/files.h"
#include "platform/interaction.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/stringtable.h"
#include "shell/lyrano_app.h"
#include "shell/lyrano_doc.h"

namespace {

constexpr std::int32_t kRuleSetting = 112;
constexpr std::int32_t kMinutesSetting = 116;
constexpr std::int32_t kActionsSetting = 118;
constexpr std::int32_t kLastNumberSetting = 1537;
constexpr UINT kRecoverQuestion = 36;
constexpr UINT kRecoverFailed = 64820;

// An interval or rule setting of the program.
std::int32_t ProgramSetting(std::int32_t id) { return g_pApp ? g_pApp->GetPreferenceInt(id) : 0; }

// A file of its own: not a folder, not a link, not a device.
bool IsPlainFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::regular;
}

}  // namespace

CAutosave::CAutosave()
    : m_schedule({[] { return ProgramSetting(kRuleSetting); }, [] { return ProgramSetting(kActionsSetting); },
                  [] { return ProgramSetting(kMinutesSetting); },
                  // A busy document is being changed, perhaps on a worker: its score is not
                  // written then.
                  [this] { return !m_pDocument || m_pDocument->IsBusy(); }, [this] { Save(); }}) {
    if (g_pApp) {
        // A value from an edited profile may lie outside 0 to 9999.
        const std::int64_t next = (std::int64_t(g_pApp->GetSettingInt(kLastNumberSetting)) + 1) % 10000;
        m_nNumber = std::int32_t(next < 0 ? next + 10000 : next);
        g_pApp->SetSettingInt(kLastNumberSetting, m_nNumber);
    }
    char name[32];
    std::snprintf(name, sizeof name, "recover%04d.enf", int(m_nNumber));
    m_strFileName = name;
}

CAutosave::~CAutosave() = default;

std::string CAutosave::GetPath() const { return GetAutosaveFolder() + m_strFileName; }

void CAutosave::Save() {
    if (!m_pDocument || m_strFileName.empty()) return;
    if (!ly::IsUiThread()) {
        m_schedule.MarkPending();
        return;
    }
    // The write replaces the file only once the whole copy is written.
    if (m_pDocument->WriteScoreFile(GetPath())) m_bWritten = true;
}

void CAutosave::DeleteFile() {
    if (m_bWritten && !m_strFileName.empty()) ly::DeleteFile(GetPath());
    m_bWritten = false;
    m_schedule.ClearPending();
    m_strFileName.clear();
}

void CAutosave::OnAction() {
    if (g_pApp) m_schedule.OnAction();
}

void CAutosave::OnMinute() {
    if (g_pApp) m_schedule.OnMinute();
}

void CAutosave::OnMinuteTick(std::chrono::steady_clock::time_point now) {
    if (g_pApp) m_schedule.OnMinuteTick(now);
}

std::string GetAutosaveFolder() {
    std::string folder = ly::GetUserStateFolder();
    if (folder.empty()) {
        // No home at all: the program folder's own.
        folder = g_strProgramFolder.empty() ? ly::GetProgramFolder() : std::string(g_strProgramFolder);
    }
    folder = ly::JoinPath(folder, "Autosave");
    // Only the user may read the copies; a failure shows when the write fails.
    ly::CreateFolders(folder, 0700);
    return folder + "/";
}

bool IsRecoveryFileName(const std::string& name) {
    static const std::string kPrefix = "recover";
    static const std::string kSuffix = ".enf";
    if (name.size() != kPrefix.size() + 4 + kSuffix.size()) return false;
    if (name.compare(0, kPrefix.size(), kPrefix) != 0) return false;
    if (name.compare(kPrefix.size() + 4, kSuffix.size(), kSuffix) != 0) return false;
    return std::all_of(name.begin() + std::ptrdiff_t(kPrefix.size()),
                       name.begin() + std::ptrdiff_t(kPrefix.size() + 4),
                       [](char c) { return c >= '0' && c <= '9'; });
}

std::string& RecoveredPath() {
    static std::string path;
    return path;
}

CLyrano4Doc*& RecoveredDocument() {
    static CLyrano4Doc* document = nullptr;
    return document;
}

void RecoverAutosavedFiles() {
    if (!g_pApp) return;
    const std::string folder = GetAutosaveFolder();
    CString question;
    question.Format(kRecoverQuestion, ly::ApplicationTitle().c_str());
    // The listing comes sorted by name, so the copies are offered in a fixed order.
    for (const ly::FolderEntry& entry : ly::ListFolder(folder, "*.*")) {
        if (entry.isFolder || !IsRecoveryFileName(entry.name)) continue;
        const std::string path = folder + entry.name;
        if (!IsPlainFile(path)) continue;
        RecoveredPath() = path;
        if (AfxMessageBox(question, MB_YESNO) == IDYES) {
            RecoveredDocument() = nullptr;
            g_pApp->m_dwAppFlags |= APPF_AUTOSAVE_FILE;
            g_pApp->OnFileNew();
            g_pApp->m_dwAppFlags &= ~APPF_AUTOSAVE_FILE;
            if (!RecoveredDocument()) {
                // The only copy of the user's work is kept for another try.
                CString kept;
                kept.Format(kRecoverFailed, path.c_str());
                AfxMessageBox(kept, MB_OK | MB_ICONEXCLAMATION);
                continue;
            }
        }
        ly::DeleteFile(path);
    }
    RecoveredPath().clear();
    RecoveredDocument() = nullptr;
}

void CLyrano4Doc::OnAutosaveTimer(UINT_PTR timerId) {
    if (timerId == 1) m_autosave.OnMinuteTick(std::chrono::steady_clock::now());
}
