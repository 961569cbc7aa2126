// Click modes of the editor: selection by band, spanning symbols completed at the release,
// taking the tool from a symbol, voice changes, paste at a click, hidden symbols.
#include "editing/score_editor.h"
#include "editing/score_selection.h"
#include "score/part.h"

void CScoreEditor::ClearSelection() {
    if (!m_pSelection || m_pSelection->IsEmpty()) return;
    if (m_pPart) m_pPart->UpdateAllBars();
    m_pSelection->ClearObjects();
}

void CScoreEditor::ToggleSymbolHidden(HitRect* hit) { (void)hit; }

// The click modes and band fillers below come with the selection commands; until then a click
// in their modes does nothing.

void CScoreEditor::PickToolFromSymbol(const ScaledSize& point) { (void)point; }

void CScoreEditor::ChangeSymbolVoice(const ScaledSize& point) { (void)point; }

void CScoreEditor::PasteAtSymbol(HitRect* hit, bool replace) {
    (void)hit;
    (void)replace;
}

void CScoreEditor::PasteAtPoint(const ScaledSize& point, bool replace) {
    (void)point;
    (void)replace;
}

CScoreSelection* CScoreEditor::SelectInBand(bool symbols, bool bars) {
    (void)symbols;
    (void)bars;
    return nullptr;
}

bool CScoreEditor::AddSymbolsInBand(CScoreSelection* selection, std::uint32_t mode, int tool,
                                    bool ctrlToggle) {
    (void)selection;
    (void)mode;
    (void)tool;
    (void)ctrlToggle;
    return false;
}

bool CScoreEditor::AddRowSymbolsInBand(CScoreSelection* selection, std::uint32_t mode, int tool) {
    (void)selection;
    (void)mode;
    (void)tool;
    return false;
}

bool CScoreEditor::AddMeasuresInBand(CScoreSelection* selection) {
    (void)selection;
    return false;
}

bool CScoreEditor::ApplyVelocityLine(std::int32_t x1, std::int32_t position1, std::int32_t x2,
                                     std::int32_t position2) {
    (void)x1;
    (void)position1;
    (void)x2;
    (void)position2;
    return false;
}

bool CScoreEditor::DeleteTempoMarksBetween(std::int32_t x1, std::int32_t x2) {
    (void)x1;
    (void)x2;
    return false;
}

void CScoreEditor::CompleteSlur(CScoreSelection* selection, bool hidden) {
    (void)selection;
    (void)hidden;
}

void CScoreEditor::CompleteArpeggio(CScoreSelection* selection, bool hidden) {
    (void)selection;
    (void)hidden;
}

void CScoreEditor::CompleteHairpin(CScoreSelection* selection, int tool, bool hidden) {
    (void)selection;
    (void)tool;
    (void)hidden;
}

void CScoreEditor::CompleteCrescendoLine(CScoreSelection* selection, int tool, bool hidden) {
    (void)selection;
    (void)tool;
    (void)hidden;
}

void CScoreEditor::CompleteTempoLine(CScoreSelection* selection, int tool, bool hidden) {
    (void)selection;
    (void)tool;
    (void)hidden;
}

void CScoreEditor::CompleteTuplet(CScoreSelection* selection, int tool, int first, int second, bool hidden) {
    (void)selection;
    (void)tool;
    (void)first;
    (void)second;
    (void)hidden;
}

void CScoreEditor::CompleteOttavaLine(CScoreSelection* selection, int tool, bool hidden) {
    (void)selection;
    (void)tool;
    (void)hidden;
}

void CScoreEditor::CompleteTrillLine(CScoreSelection* selection, bool hidden) {
    (void)selection;
    (void)hidden;
}

void CScoreEditor::CompletePedalLine(CSelectionRect* band, int tool, bool hidden) {
    (void)band;
    (void)tool;
    (void)hidden;
}
