#pragma once
// The score clipboard: a copied fragment of one part, kept as objects of a private score that
// holds no pointer into the source, and pasted into any score as bars, at a position inside
// existing bars, or onto one staff.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "score/paste_map.h"

class CEditTransaction;
class CETextStyleMgr;
class CMeasure;
class CPart;
class CScoreObject;
class CScore;
class CStaff;
class CSystemManager;

class CScoreClipboard {
public:
    static constexpr std::int32_t kPasteName = 44093;       // "Paste"
    static constexpr std::int32_t kShowDialogSetting = 80;  // "Show paste options dialog before pasting"

    CScoreClipboard();
    ~CScoreClipboard();
    CScoreClipboard(const CScoreClipboard&) = delete;
    CScoreClipboard& operator=(const CScoreClipboard&) = delete;

    // Whether a bar paste asks for its options first.
    void SetPasteMode(bool showDialog) { showDialog_ = showDialog; }
    bool GetPasteMode() const { return showDialog_; }
    PasteOptions& GetOptions() { return options_; }
    const PasteOptions& GetOptions() const { return options_; }
    CPasteAssociationsMap& GetAssociations() { return associations_; }

    // The number of parts of SCORE that hold a selection; a copy is made only when it is 1.
    static int CountSelectedParts(CScore& score);

    // Copies the selection of PART, dropping empty edge bars and empty staves when asked.
    // False (and the clipboard emptied) when nothing is left of it.
    bool CopySelection(CPart& part, bool dropEmptyBars, bool dropEmptyStaves);
    // Copies the selection of PART keeping only the staff at STAFFINDEX.
    bool CopyObjects(CPart& part, bool dropEmptyBars, int staffIndex);
    // Copies what is marked in PART as the marks stand (the selection is not read), every bar
    // kept, only the staff at STAFFINDEX.
    bool CopyMarkedObjects(CPart& part, int staffIndex);
    void Clear();
    bool IsEmpty() const { return part_ == nullptr; }
    // The copied fragment and the private score that holds it (null when empty).
    CPart* GetPart() const { return part_; }
    CScore* GetScore() const { return score_.get(); }

    // Pastes the fragment as bars of TARGET from BARINDEX on, in one "Paste" group; with the
    // options dialog first when the paste mode and the program setting ask for it. False when
    // nothing was pasted (empty clipboard, dialog cancelled).
    bool PasteBars(CSystemManager& target, int barIndex, CEditTransaction& transaction, bool replace);
    // Pastes the fragment into the existing bars from TARGET's staff down, its first music at
    // POSITION (0..0x8000) of TARGET's bar.
    bool PasteAtPosition(CMeasure& target, std::int32_t position, CEditTransaction& transaction,
                         bool replace);
    // Pastes the fragment's first staff onto TARGET inside the caller's group.
    void PasteStaff(CStaff& target, CEditTransaction& transaction, PasteOptions* options);
    // Every multi-measure rest of the fragment becomes single bars.
    void ExpandMultiRests();

private:
    class Document;
    // Writes PART's selection into the private score, dropping empty bars at either end when
    // asked; false (and the clipboard emptied) when the records did not read back.
    bool ReadSelection(CPart& part, bool dropEmptyBars, bool fromSelection = true);
    bool LinkSelection(CPart& part, bool fromSelection);
    // Only the fragment's staff at STAFFINDEX stays; the fragment is numbered again.
    bool KeepStaff(int staffIndex);
    // Gives LIST, the whole fragment, the ids 1, 2, ... in its order.
    void Renumber(const std::vector<CScoreObject*>& list);
    // Keeps of the voices (styles) merged by the paste only those the pasted material uses.
    void PruneVoices(CScore& target, CEditTransaction& transaction, int countBefore);
    void PruneStyles(CScore& target, CEditTransaction& transaction, const CETextStyleMgr& before);
    void MergeStyles(CScore& target, CEditTransaction& transaction);

    CPasteAssociationsMap associations_;
    bool showDialog_ = true;
    PasteOptions options_;
    std::unique_ptr<Document> document_;
    std::unique_ptr<CScore> score_;
    CPart* part_ = nullptr;
};

namespace ly {

// The program's score clipboard, or none.
struct ScoreClipboardService {
    using Value = CScoreClipboard*;
};

// Shows the paste options of CLIPBOARD to the user; false when the paste is cancelled.
struct PasteOptionsPromptService {
    using Value = std::function<bool(CScoreClipboard&)>;
};

}  // namespace ly
