// File > CD Writer: the open scores go to the CD writer plug-in, loaded for the command only.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/docview.h"
#include "platform/dynlib.h"
#include "platform/interaction.h"
#include "platform/paths.h"
#include "shell/doc_templates.h"
#include "shell/lyrano_app.h"
#include "shell/lyrano_doc.h"

namespace {

// LYCD_Run(parent, callback, paths).
using CdWriterCallback = int (*)(const char* scorePath, const char* midiPath);
using CdWriterRun = void (*)(HWND parent, CdWriterCallback callback, const char* const* paths);

}  // namespace

void CLyrano4App::OnCdWriter() {
    const int count = CountDocumentsOfTemplates(1);
    if (m_pScoreTemplate && !m_pScoreTemplate->SaveAllModified()) return;
    // A null-terminated array of the saved scores' paths (untitled ones are left out), or none.
    std::vector<std::string> copies;
    if (m_pScoreTemplate) {
        for (POSITION pos = m_pScoreTemplate->GetFirstDocPosition(); pos;) {
            CDocument* doc = m_pScoreTemplate->GetNextDoc(pos);
            if (doc && !doc->GetPathName().IsEmpty()) copies.push_back(doc->GetPathName().str());
        }
    }
    std::vector<const char*> paths;
    if (count > 0) {
        paths.assign(static_cast<std::size_t>(count) + 1, nullptr);
        for (std::size_t i = 0; i < copies.size() && i < static_cast<std::size_t>(count); ++i)
            paths[i] = copies[i].c_str();
    }

    HMODULE library = ::LoadLibrary(m_cdWriterLibrary.c_str());
    if (!library) {
        // A library that is there but cannot be loaded (a library it needs, such as libburn, is
        // missing) is a broken installation; one that is not there was never installed.
        const std::string file = ly::GetProgramFolder() + ly::LibraryFileName(m_cdWriterLibrary);
        std::error_code ec;
        AfxMessageBox(std::filesystem::exists(file, ec) ? IDS_CD_WRITER_CORRUPTED : IDS_CD_WRITER_MISSING,
                      MB_OK | MB_ICONERROR);
        return;
    }
    auto run = reinterpret_cast<CdWriterRun>(::GetProcAddress(library, "LYCD_Run"));
    if (!run) {
        AfxMessageBox(IDS_CD_WRITER_CORRUPTED, MB_OK | MB_ICONERROR);
    } else {
        HWND parent = m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : nullptr;
        run(parent, &CLyrano4App::CdWriterExportCallback, paths.empty() ? nullptr : paths.data());
    }
    ::FreeLibrary(library);
}

int CLyrano4App::CdWriterExportCallback(const char* scorePath, const char* midiPath) {
    CLyrano4App* app = g_pApp;
    if (!app || !scorePath || !midiPath || !app->m_pScoreTemplate) return 0;
    app->m_dwAppFlags |= APPF_CD_EXPORT;
    int result = 0;
    bool matched = false;
    std::vector<CDocument*> before;
    for (POSITION pos = app->m_pScoreTemplate->GetFirstDocPosition(); pos;) {
        CDocument* doc = app->m_pScoreTemplate->GetNextDoc(pos);
        before.push_back(doc);
        if (!doc || std::strcmp(doc->GetPathName().c_str(), scorePath) != 0) continue;
        matched = true;
        if (auto* score = dynamic_cast<CLyrano4Doc*>(doc); score && score->ExportMidiForCd(midiPath))
            result = 1;
    }
    if (!matched) {
        if (CDocument* doc = app->OpenDocumentFile(scorePath)) {
            if (auto* score = dynamic_cast<CLyrano4Doc*>(doc); score && score->ExportMidiForCd(midiPath))
                result = 1;
            // A score opened only for this is closed again; one the user had open stays.
            if (std::find(before.begin(), before.end(), doc) == before.end()) doc->OnCloseDocument();
        }
    }
    app->m_dwAppFlags &= ~APPF_CD_EXPORT;
    return result;
}
