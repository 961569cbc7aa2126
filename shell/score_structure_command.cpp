// Edit > Score Structure: the structure of the open scores is edited in its dialog and every
// document box of it becomes a new score document.
#include "dialogs/score_structure_dialog.h"
#include "platform/docview.h"
#include "shell/lyrano_app.h"
#include "shell/lyrano_doc.h"
#include "shell/main_frame.h"

namespace {

// The open score documents in the order of their template.
std::vector<ScrStrucSource> OpenScores() {
    std::vector<ScrStrucSource> sources;
    CDocTemplate* scores = g_pApp ? g_pApp->m_pScoreTemplate : nullptr;
    for (POSITION pos = scores ? scores->GetFirstDocPosition() : nullptr; pos;)
        if (auto* doc = dynamic_cast<CLyrano4Doc*>(scores->GetNextDoc(pos)); doc && doc->GetScore())
            sources.push_back({doc, doc->GetTitle().str()});
    return sources;
}

// The application's structure-busy flag for as long as the documents are made, however that ends.
struct StructureBusy {
    StructureBusy() {
        if (g_pApp) g_pApp->m_bStructureBusy = true;
    }
    ~StructureBusy() {
        if (g_pApp) g_pApp->m_bStructureBusy = false;
    }
};

}  // namespace

void CMainFrame::OnScoreStructure() {
    CScrStrucDlg dialog(this);
    CScrStrucBuilder builder(dialog.GetReferenceGrid(), OpenScores());
    if (dialog.DoModal() != IDOK) return;
    CMyList<CScrStrucDoc> documents;
    builder.Build(dialog.GetReferenceGrid(), documents);
    StructureBusy busy;
    CScoreStructure4 structure;
    structure.CreateScores(documents, [] {
        if (!g_pApp) return;
        g_pApp->m_dwAppFlags |= APPF_FROM_SCORE_STRUCTURE;
        g_pApp->OnFileNew();
        // A new document that failed before it saw the flag must not leave it for the next one.
        g_pApp->m_dwAppFlags &= ~APPF_FROM_SCORE_STRUCTURE;
    });
}
