#include "score/score_clipboard.h"

#include "score/part.h"
#include "score/score.h"
#include "score/scoredocument.h"

class CScoreClipboard::Document : public ly::IScoreDocument {
public:
    std::uint32_t counter = 0;
    std::uint32_t* GetIdCounter() override { return &counter; }
    ly::IPathObject* GetEditScore() override { return nullptr; }
    ly::IPathObject* GetEditMidi() override { return nullptr; }
    void MarkModified() override {}
    void OnUndoableAction() override {}
    CUndoList* GetUndoList() override { return nullptr; }
    CEditTransaction* GetEditTransaction() override { return nullptr; }
};

CScoreClipboard::CScoreClipboard() = default;
CScoreClipboard::~CScoreClipboard() { Clear(); }

int CScoreClipboard::CountSelectedParts(CScore& score) { return score.CountPartsWithMarkState(); }
bool CScoreClipboard::CopySelection(CPart&, bool, bool) { return false; }
bool CScoreClipboard::CopyObjects(CPart&, bool, int) { return false; }
void CScoreClipboard::Clear() {
    part_ = nullptr;
    score_.reset();
    document_.reset();
}
bool CScoreClipboard::PasteBars(CSystemManager&, int, CEditTransaction&, bool) { return false; }
bool CScoreClipboard::PasteAtPosition(CMeasure&, std::int32_t, CEditTransaction&, bool) { return false; }
void CScoreClipboard::PasteStaff(CStaff&, CEditTransaction&, PasteOptions*) {}
void CScoreClipboard::ExpandMultiRests() {}
