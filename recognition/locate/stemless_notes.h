#pragma once
// The stemless (whole) notes of a page: the heads the whole-note recogniser accepts, gathered per
// stave into stem records without a stem (heads at one x make one chord), completed with their
// accidentals and dots once the signs are known, and put into the staves' stem tables so that
// they are cleaned up and emitted like every other stem.
#include <memory>
#include <vector>

#include "platform/geometry.h"
#include "recognition/stems/loc_stem.h"

class CLocContainer;
class CWholeNoteRecognizer;

class CStemlessNoteList {
public:
    // One list for each of STAVES staves of CONTAINER's page.
    CStemlessNoteList(CLocContainer* container, int staves);
    ~CStemlessNoteList();
    CStemlessNoteList(const CStemlessNoteList&) = delete;
    CStemlessNoteList& operator=(const CStemlessNoteList&) = delete;

    // Files the heads RECOGNISER accepted on STAVE; false when it accepted none.
    bool AddHeads(int stave, const CWholeNoteRecognizer& recogniser);
    // Completes every record and puts it into its stave's stem table.
    void Finish();

    // The ledger lines crossing the column of a head at STEP in RECT on STAVE.
    int CountLines(int step, const RECT& rect, int stave);
    // Of two heads a second apart whose left edges are nearer than a quarter of the first one's
    // width, the one on a line goes.
    static void DropCloseSeconds(CLocStem& stem);
    // A copy of STEM into STAVE's table before the first stem lying left of it; nothing when the
    // table refuses it.
    void InsertIntoTable(int stave, const CLocStem& stem);

    int StaveCount() const { return static_cast<int>(lists_.size()); }
    const std::vector<std::unique_ptr<CLocStem>>& Records(int stave) const { return lists_[stave]; }

private:
    std::vector<std::vector<std::unique_ptr<CLocStem>>> lists_;
    CLocContainer* container_;
};
