#include "shell/autosave.h"

#include "shell/lyrano_doc.h"

CAutosave::CAutosave() {}
CAutosave::~CAutosave() = default;
std::string CAutosave::GetPath() const { return GetAutosaveFolder() + m_strFileName; }
void CAutosave::Save() {}
void CAutosave::DeleteFile() {}
void CAutosave::OnAction() {}
void CAutosave::OnMinute() {}
void CAutosave::OnMinuteTick(std::chrono::steady_clock::time_point) {}
void CAutosave::SaveWhenIdle() {}

std::string GetAutosaveFolder() { return {}; }
bool IsRecoveryFileName(const std::string&) { return false; }
std::string& RecoveredPath() {
    static std::string path;
    return path;
}
CLyrano4Doc*& RecoveredDocument() {
    static CLyrano4Doc* document = nullptr;
    return document;
}
void RecoverAutosavedFiles() {}

void CLyrano4Doc::OnAutosaveTimer(UINT_PTR) {}
