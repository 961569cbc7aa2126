// The tempo, repeats and expression dialogs run for the editor's insertion tools, and the page
// setup for File > Page Setup.
#include <cstdint>
#include <string>

#include "dialogs/expression_dialog.h"
#include "dialogs/page_setup_dialog.h"
#include "dialogs/repeats_dialog.h"
#include "dialogs/tempo_dialog.h"
#include "shell/lyrano_doc.h"
#include "shell/lyrano_view.h"

bool CLyrano4View::RunTempoDialog(TempoRequest& request) {
    CTempoDlg dialog(this);
    dialog.m_nBeatUnit = request.beatUnit;
    dialog.m_nDots = request.dots;
    dialog.m_nTempo = request.tempo;
    if (dialog.DoModal() != IDOK) return false;
    request.beatUnit = dialog.m_nBeatUnit;
    request.dots = dialog.m_nDots;
    request.tempo = dialog.m_nTempo;
    return true;
}

bool CLyrano4View::RunEndingsDialog(std::uint32_t& mask) {
    CAltEndRepDlg dialog(this);
    dialog.m_nMask = mask;
    if (dialog.DoModal() != IDOK) return false;
    mask = dialog.m_nMask;
    return true;
}

bool CLyrano4View::RunExpressionDialog(std::string& text) {
    CExpressionDlg dialog(this);
    dialog.m_strText = text;
    if (dialog.DoModal() != IDOK) return false;
    text = dialog.m_strText;
    return true;
}

int CLyrano4View::RunPageSetupDialog(PageSetupRequest& request) {
    // The document's "Minimize reformatting".
    constexpr std::int32_t kMinimizeReformatting = 8251;
    CDialogDocumentPageSetup dialog(this);
    dialog.pageSetup = request.pageSetup;
    dialog.partCount = request.partCount;
    if (const CLyrano4Doc* document = GetDocument())
        dialog.minimizeReformatting = document->GetPreferenceBool(kMinimizeReformatting) ? 1 : 0;
    const int result = static_cast<int>(dialog.DoModal());
    if (result != IDOK && result != CDialogDocumentPageSetup::kApplyResult) return result;
    request.pageSetup = dialog.pageSetup;
    request.allParts = dialog.allParts != 0;
    return result;
}
